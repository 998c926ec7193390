#pragma once
// The one comparison of a filler with the plain rules (filler_model.h):
// every pixel loop the processor runs (scalar, four-lane, eight-lane) on
// many random clipped spans, tails and the buffers' last pixels included;
// the filler's own span setup on random ends; and whole random triangles by
// every form. Each form draws on its own copy of the screen.
//
// A filler is handed over as a small adapter F with
//   static constexpr int kCount;                           N, its quantities
//   Rules rules;                                           their rules
//   uint32_t Colour(const int32_t* q) const;               the rule's pixel
//   bool DrawsFace(const Vertex v[3]) const;               tests ahead of the walk
//   FillerRule Rule() const;                               the filler's own rule record
//   void DrawTriangle(const Vertex v[3], Screen&) const;   by the filler's entry
// (the last two are the code under test).
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "filler_model.h"
#include "base/cpu_features.h"
#include "render/edge_walk.h"
#include "render/fill_face.h"

namespace filler_model {

using simd::SpanForm;

inline std::vector<SpanForm> FormsThisProcessorRuns() {
  std::vector<SpanForm> forms;
  for (SpanForm form : {SpanForm::kScalar, SpanForm::kSse41, SpanForm::kAvx2})
    if (simd::SpanFormRuns(form)) forms.push_back(form);
  return forms;
}

inline const char* FormName(SpanForm form) {
  return form == SpanForm::kAvx2 ? "avx2" : form == SpanForm::kSse41 ? "sse4.1" : "scalar";
}

// The adapters' default: no test ahead of the walk.
struct EveryFace {
  bool DrawsFace(const Vertex*) const { return true; }
};

// One span by the given form's pixel loop.
template <class Rule>
void FillSpanAs(SpanForm form, const Rule& rule, const SpanSetup<Rule::kCount>& span, ColorBuffer& color,
                DepthBuffer& depth) {
  switch (form) {
    case SpanForm::kAvx2:
#if ORBIS_HAVE_AVX2
      return FillSpan<Lanes8>(rule, span, color, depth);
#else
      [[fallthrough]];
#endif
    case SpanForm::kSse41: return FillSpan<Lanes4>(rule, span, color, depth);
    case SpanForm::kScalar: return FillSpan<ScalarLanes>(rule, span, color, depth);
  }
}

// One row between two span ends (either may be left) by the filler's span
// setup and the widest form in use.
template <class Rule>
void DrawRuleSpan(const Rule& rule, int32_t row, const EdgeValues<Rule::kCount>& a, const EdgeValues<Rule::kCount>& b,
                  ColorBuffer& color, DepthBuffer& depth) {
  SpanSetup<Rule::kCount> span;
  if (SetupSpan<Rule::kCount, Rule>(row, a, b, span)) FillSpanAs(simd::WidestSpanForm(), rule, span, color, depth);
}

// The fillers' entries draw by the widest form in use: while one of these
// lives, that is the given form.
class WidestFormFor {
 public:
  explicit WidestFormFor(SpanForm form) : before_(simd::WidestSpanForm()) { simd::LimitSpanForms(form); }
  ~WidestFormFor() { simd::LimitSpanForms(before_); }
  WidestFormFor(const WidestFormFor&) = delete;
  WidestFormFor& operator=(const WidestFormFor&) = delete;

 private:
  SpanForm before_;
};

// A face by the filler's entry with the given form.
template <class F>
void DrawTriangleAs(const F& f, SpanForm form, const Vertex v[3], Screen& screen) {
  const WidestFormFor limit(form);
  f.DrawTriangle(v, screen);
}

// The model's triangle, with the filler's own tests ahead of the walk.
template <class F>
void ModelTriangle(const F& f, const Vertex v[3], Screen& screen) {
  if (f.DrawsFace(v))
    DrawTriangle(
        f.rules, v, [&f](const int32_t* q) { return f.Colour(q); }, *screen.color, *screen.depth);
}

template <class F>
void ModelSpan(const F& f, int32_t row, const End& a, const End& b, Screen& screen) {
  DrawSpan(
      f.rules, row, a, b, [&f](const int32_t* q) { return f.Colour(q); }, *screen.color, *screen.depth);
}

template <int N>
SpanSetup<N> ToSetup(const Span& s) {
  SpanSetup<N> out;
  out.row = s.row;
  out.left = s.left;
  out.count = s.count;
  for (int i = 0; i < N; ++i) {
    out.value[i] = s.value[i];
    out.step[i] = s.step[i];
  }
  return out;
}

template <int N>
EdgeValues<N> ToEdge(const End& e) {
  EdgeValues<N> out{};  // the lanes past N too
  for (int i = 0; i < N; ++i) out.q[i] = e.q[i];
  return out;
}

// A value of quantity q: its ordinary range mostly, anything a quarter of
// the time (where 32-bit sums wrap).
inline int32_t RandomValue(const Quantity& q, std::mt19937& rng, bool wide) {
  if (wide) return static_cast<int32_t>(rng());
  return std::uniform_int_distribution<int32_t>(q.low, q.high)(rng);
}

inline int32_t RandomStep(const Quantity& q, std::mt19937& rng, bool wide) {
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  if (wide) return static_cast<int32_t>(rng());
  if (q.coordinate) {  // a quarter texel, about a texel, a few texels per pixel
    const int32_t scales[3] = {64, 300, 3 * 256};
    const int32_t scale = scales[pick(0, 2)];
    return pick(-scale, scale);
  }
  const int kind = pick(0, 9);
  return kind < 5 ? pick(-2048, 2048) : kind < 8 ? static_cast<int32_t>(rng()) : 0;
}

// A clipped span as the span setup hands it on: any row, any length (short
// ones most often), at any column; `flush` puts it against the last pixel
// of the buffers, where a whole group would reach past them.
inline Span RandomSpan(const Rules& r, std::mt19937& rng, int32_t flushCount = 0) {
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  Span s;
  const int kind = pick(0, 9);
  s.count = flushCount > 0 ? flushCount : pick(1, kind < 5 ? 24 : kind < 8 ? 100 : kScreenWidth);
  s.row = flushCount > 0 || pick(0, 49) == 0 ? kScreenHeight - 1 : pick(0, kScreenHeight - 1);
  s.left = s.row == kScreenHeight - 1 && (flushCount > 0 || pick(0, 1) == 0) ? kScreenWidth - s.count
                                                                             : pick(0, kScreenWidth - s.count);
  s.value[0] = s.left;
  s.step[0] = 1;
  const bool wide = pick(0, 3) == 0;
  for (int i = 1; i < r.count; ++i) {
    s.value[i] = RandomValue(r.q[i], rng, wide);
    s.step[i] = RandomStep(r.q[i], rng, wide);
  }
  return s;
}

// Stored depths around the span's own: equal, one nearer, one farther or
// anything, so that passing and failing pixels mix within every group; the
// cells just outside the span get anything, so that a lane let past either
// end would show.
inline void ScatterDepths(const Rules& r, const Span& s, std::mt19937& rng, DepthBuffer& depth) {
  int32_t* row = depth.cells + s.row * kScreenWidth;
  const int32_t from = s.left < 8 ? 0 : s.left - 8;
  const int32_t to = s.left + s.count + 8 < kScreenWidth ? s.left + s.count + 8 : kScreenWidth;
  for (int32_t x = from; x < to; ++x) row[x] = static_cast<int32_t>(rng());
  int32_t z = s.value[r.depth];
  for (int32_t k = 0; k < s.count; ++k) {
    const int32_t offsets[4] = {0, 1, -1, static_cast<int32_t>(rng())};
    row[s.left + k] = Wrap32(int64_t{z} + offsets[rng() % 4]);
    z = Wrap32(int64_t{z} + s.step[r.depth]);
  }
}

inline std::string Where(int cell) {
  return "pixel " + std::to_string(cell % kScreenWidth) + " of row " + std::to_string(cell / kScreenWidth);
}

// Clipped spans next(rng, round) for round < rounds through the model's
// pixel loop and each form's, on screens of random colours, over stored
// depths that mix passing and failing pixels (or, with mixDepths false,
// let every pixel pass); the span and the cells around it are compared
// after every span, the whole screens at the end. Returns the first
// difference, or "".
template <class F, class NextSpan>
std::string CompareSpanFormsOn(const F& f, uint32_t seed, int rounds, NextSpan&& next, bool mixDepths = true) {
  constexpr int N = F::kCount;
  std::mt19937 rng(seed);
  const std::vector<SpanForm> forms = FormsThisProcessorRuns();
  Screen model;
  model.Randomize(rng, 0, 0);
  std::vector<Screen> screens(forms.size());
  for (Screen& screen : screens) screen.CopyFrom(model);
  for (int round = 0; round < rounds; ++round) {
    const Span s = next(rng, round);
    const int rowStart = s.row * kScreenWidth;
    if (mixDepths)
      ScatterDepths(f.rules, s, rng, *model.depth);
    else
      std::fill(model.depth->cells + rowStart, model.depth->cells + rowStart + kScreenWidth, INT32_MAX);
    for (Screen& screen : screens)
      std::memcpy(screen.depth->cells + rowStart, model.depth->cells + rowStart, sizeof(int32_t) * kScreenWidth);
    FillSpan(
        f.rules, s, [&f](const int32_t* q) { return f.Colour(q); }, *model.color, *model.depth);
    const SpanSetup<N> setup = ToSetup<N>(s);
    const int start = rowStart + s.left;
    for (size_t k = 0; k < forms.size(); ++k) {
      FillSpanAs(forms[k], f.Rule(), setup, *screens[k].color, *screens[k].depth);
      if (const int i = screens[k].FirstDifference(model, start - 8, start + s.count + 8); i >= 0)
        return std::string(FormName(forms[k])) + ", span " + std::to_string(round) + ": " + Where(i) + " (span row " +
               std::to_string(s.row) + ", left " + std::to_string(s.left) + ", count " + std::to_string(s.count) + ")";
    }
  }
  for (size_t k = 0; k < forms.size(); ++k)
    if (const int i = screens[k].FirstDifference(model); i >= 0)
      return std::string(FormName(forms[k])) + " at the end: " + Where(i);
  return "";
}

// `rounds` random clipped spans, the first 40 against the buffers' end (of
// every length from 1 to 40).
template <class F>
std::string CompareSpanForms(const F& f, uint32_t seed, int rounds) {
  return CompareSpanFormsOn(f, seed, rounds, [&f](std::mt19937& rng, int round) {
    return RandomSpan(f.rules, rng, round < 40 ? round + 1 : 0);
  });
}

struct Outcome {
  std::string difference;  // "" when the filler agreed throughout
  int drawn;               // cells the model changed
};

// A random span end: x from well left of the screen to well right of it
// (with a fraction; a quarter of the wide ones anywhere, where the width
// wraps in 16 bits), values as for a clipped span.
inline End RandomEnd(const Rules& r, std::mt19937& rng, bool wide) {
  End e;
  e.q[0] = wide && rng() % 4 == 0 ? static_cast<int32_t>(rng())
                                  : std::uniform_int_distribution<int32_t>(-1000 * 256, 2000 * 256)(rng);
  for (int i = 1; i < r.count; ++i) e.q[i] = RandomValue(r.q[i], rng, wide);
  return e;
}

// Half of the spans are short ones around the screen's left or right edge,
// where the clip meets the groups and the tail.
inline void MoveNearAnEdge(std::mt19937& rng, End& a, End& b) {
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  a.q[0] = (rng() % 2 ? pick(-40, 40) : pick(kScreenWidth - 40, kScreenWidth + 40)) * 256 + pick(0, 255);
  b.q[0] = a.q[0] + pick(-40 * 256, 40 * 256);
}

// Spans between random ends on rows a little outside the screen too, by the
// filler's span setup and widest form and by the model, the row compared after each.
template <class F>
Outcome CompareSpans(const F& f, uint32_t seed, int rounds) {
  constexpr int N = F::kCount;
  std::mt19937 rng(seed);
  Screen drawn, model;
  model.Randomize(rng, 0, 0);
  for (int i = 0; i < kScreenPixels; ++i) model.depth->cells[i] = kDepthReset;
  drawn.CopyFrom(model);
  Screen start;
  start.CopyFrom(model);
  for (int round = 0; round < rounds; ++round) {
    const bool wide = round % 3 == 0;
    End a = RandomEnd(f.rules, rng, wide), b = RandomEnd(f.rules, rng, wide);
    if (round % 2) MoveNearAnEdge(rng, a, b);
    const int32_t row = std::uniform_int_distribution<int32_t>(-10, kScreenHeight + 9)(rng);
    DrawRuleSpan(f.Rule(), row, ToEdge<N>(a), ToEdge<N>(b), *drawn.color, *drawn.depth);
    ModelSpan(f, row, a, b, model);
    if (row >= 0 && row < kScreenHeight)
      if (const int i = drawn.FirstDifference(model, row * kScreenWidth, (row + 1) * kScreenWidth); i >= 0)
        return {"span " + std::to_string(round) + ": " + Where(i), 0};
  }
  if (const int i = drawn.FirstDifference(model); i >= 0) return {"at the end: " + Where(i), 0};
  return {"", model.Differences(start)};
}

// A random corner of any filler: on and around the screen (all over the
// signed 16-bit range where `wide`), depth -3000..3000, colours 0..255 and
// coordinates a little past both sides of the images.
inline Vertex RandomVertex(const Rules& r, std::mt19937& rng, bool wide) {
  auto pick = [&](int32_t lo, int32_t hi) { return int16_t(std::uniform_int_distribution<int32_t>(lo, hi)(rng)); };
  Vertex v{wide ? pick(INT16_MIN, INT16_MAX) : pick(-60, 510), {}};
  v.q[0] = wide ? pick(INT16_MIN, INT16_MAX) : pick(-60, 860);
  for (int i = 1; i < r.count; ++i)
    v.q[i] = i == r.depth        ? pick(-3000, 3000)
             : r.q[i].coordinate ? pick(-20, 531)
                                 : pick(r.q[i].low >> 8, r.q[i].high >> 8);
  return v;
}

// `count` random triangles (corners from makeVertex(rng, wide), a quarter of
// them wide) by the model and by the filler in each form, one over another
// on screens of random colours and depths in [depthLow, depthHigh]; the
// screens are compared every 16 triangles and at the end.
template <class F, class MakeVertex>
Outcome CompareTriangles(const F& f, uint32_t seed, int count, int32_t depthLow, int32_t depthHigh,
                         MakeVertex&& makeVertex) {
  std::mt19937 rng(seed);
  const std::vector<SpanForm> forms = FormsThisProcessorRuns();
  Screen model, start;
  model.Randomize(rng, depthLow, depthHigh);
  start.CopyFrom(model);
  std::vector<Screen> screens(forms.size());
  for (Screen& screen : screens) screen.CopyFrom(model);
  for (int n = 0; n < count; ++n) {
    Vertex v[3];
    for (Vertex& p : v) p = makeVertex(rng, n % 4 == 0);
    ModelTriangle(f, v, model);
    for (size_t k = 0; k < forms.size(); ++k) DrawTriangleAs(f, forms[k], v, screens[k]);
    if (n % 16 != 15 && n != count - 1) continue;
    for (size_t k = 0; k < forms.size(); ++k)
      if (const int i = screens[k].FirstDifference(model); i >= 0)
        return {std::string(FormName(forms[k])) + ", triangles up to " + std::to_string(n) + ": " + Where(i), 0};
  }
  return {"", model.Differences(start)};
}

}  // namespace filler_model
