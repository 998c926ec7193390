#pragma once
// The walk and the pixel loop of every filler, for any lane set; included
// only by the units that instantiate them (render/fill_scalar.cpp,
// fill_sse41.cpp, fill_avx2.cpp), each compiled for its instruction set.
//
// Those units share the inline helpers of the headers (the fixed-point
// rules, the walk, the rules' scalar pixels) with the baseline code, so a
// copy of one made there, in wider instructions, could be the one the
// linker keeps for all. FillFace and FillSpan are therefore flattened: every
// call in them is inlined, no such copy is made, and the walk and the
// span's setup gain the wider unit's instructions too.
// tests/consistency/check_baseline.py checks the 32-bit programs for it.
//
// How a grouped form ends a span (one strategy for every filler): whole
// groups first; then the last, partial group is loaded and stored whole, its
// lanes past the span's end masked off the depth test so they store back
// exactly what they loaded (those pixels belong to other spans of the same
// row, drawn by the same worker). Masked stores would do the same but cost
// several times a plain store on some processors. Only where a whole group
// would reach past the end of the row (GroupFitsRow) do the last pixels go
// through the scalar rule: the next row may belong to another worker, which
// could write it between that load and store, and past the last row lies the
// end of the buffer.
#include <cstdint>
#include <utility>

#include "base/lane_intrinsics.h"
#include "render/fill_face.h"

// The longest span the texel-reading forms hand to the scalar rule: half a
// group. The lane ramps and lane-by-lane texel reads of a group cost more
// than a few texels looked up one by one, and a model of many small faces
// is mostly spans of one to three pixels. (Where a pixel is three products,
// as modulated, or no read at all, it measured slower that way.)
template <class L>
constexpr int32_t kLongestScalarSpan = L::kCount / 2;

// fn(i) for every quantity i = 1..N-1 past x, as a constant.
template <class Fn, int... i>
inline void ForEachQuantityOf(Fn& fn, std::integer_sequence<int, i...>) {
  (fn(std::integral_constant<int, i + 1>{}), ...);
}
template <int N, class Fn>
inline void ForEachQuantity(Fn&& fn) {
  ForEachQuantityOf(fn, std::make_integer_sequence<int, N - 1>{});
}

// Up to this many quantities (x included) the scalar loop keeps them in
// registers; with more, whose pixels read texels, the registers are the
// pixel's and the quantities measured faster stepped in memory.
constexpr int kQuantitiesInRegisters = 5;

// The scalar rule's pixel loop over `count` pixels from `pixels` and
// `cells`, quantity i starting at q[i] and stepping by step[i]: a pixel
// nearer than its cell takes rule.Pixel(q) and its depth.
template <class Rule>
inline void FillPixelsScalar(const Rule& rule, uint32_t* pixels, int32_t* cells, int32_t count, int32_t q[],
                             const int32_t step[]) {
  constexpr int N = Rule::kCount;
  for (int32_t k = 0; k < count; ++k) {
    if (q[Rule::kDepth] < cells[k]) {
      cells[k] = q[Rule::kDepth];
      pixels[k] = rule.Pixel(q);
    }
    if constexpr (N <= kQuantitiesInRegisters)
      ForEachQuantity<N>([&](auto i) { q[i] = WrapAdd32(q[i], step[i]); });
    else
      for (int i = 1; i < N; ++i) q[i] = WrapAdd32(q[i], step[i]);
  }
}

template <class L, class Rule>
[[gnu::flatten]] void FillSpan(const Rule& ruleArgument, const SpanSetup<Rule::kCount>& span, ColorBuffer& color,
                               DepthBuffer& depth) {
  // A copy of its own: the rule's images stay in registers, where a store
  // to the buffers could otherwise have changed them for all the compiler knows.
  const Rule rule = ruleArgument;
  constexpr int N = Rule::kCount;
  const int32_t first = span.row * kScreenWidth + span.left;
  uint32_t* const pixels = color.pixels + first;
  int32_t* const cells = depth.cells + first;
  const auto fillScalar = [&] {
    int32_t q[N];
    ForEachQuantity<N>([&](auto i) { q[i] = span.value[i]; });
    FillPixelsScalar(rule, pixels, cells, span.count, q, span.step);
  };
  if constexpr (L::kCount == 1) {
    fillScalar();
  } else {
    using V = typename L::I32;
    if constexpr (Rule::kShortSpansScalar)
      if (span.count <= kLongestScalarSpan<L>) return fillScalar();
    // Lane k of quantity i: value + k x step, advancing kCount x step a group.
    V q[N], step[N];
    ForEachQuantity<N>([&](auto i) {
      q[i] = L::Add(L::Splat(span.value[i]), L::MulLow(L::Splat(span.step[i]), L::LaneIndices()));
      step[i] = L::Splat(WrapMul32(span.step[i], L::kCount));
    });
    // One group of pixels from offset k; `inside` masks off the lanes past the span's end.
    const auto fillGroup = [&](int32_t k, V inside) {
      const V stored = L::Load(cells + k);
      const V pass = L::And(inside, L::LessThan(q[Rule::kDepth], stored));
      if (L::LaneBits(pass) == 0) return;
      L::Store(pixels + k, L::Select(pass, rule.template Pixels<L>(q, pass), L::Load(pixels + k)));
      L::Store(cells + k, L::Select(pass, q[Rule::kDepth], stored));
    };
    int32_t k = 0;
    for (; k + L::kCount <= span.count; k += L::kCount) {
      fillGroup(k, L::Splat(-1));
      ForEachQuantity<N>([&](auto i) { q[i] = L::Add(q[i], step[i]); });
    }
    if (k == span.count) return;
    if (GroupFitsRow(span, k, L::kCount)) return fillGroup(k, L::LessThan(L::LaneIndices(), L::Splat(span.count - k)));
    // Lane 0 holds pixel k's values: the wrapped sums the scalar stepping makes.
    int32_t rest[N];
    ForEachQuantity<N>([&](auto i) { rest[i] = L::FirstLane(q[i]); });
    FillPixelsScalar(rule, pixels + k, cells + k, span.count - k, rest, span.step);
  }
}

// Every span of one face, in row order; returns how many there are (at most
// one per screen row). The rows of a face never share a pixel, so filling
// its spans after the walk rather than during it changes nothing.
template <class Rule>
inline int SetUpFaceSpans(const SetupVertex<Rule::kCount> corner[3], RowBand band, const ColorBuffer& color,
                          const DepthBuffer& depth, SpanSetup<Rule::kCount> spans[kScreenHeight]) {
  constexpr int N = Rule::kCount;
  int count = 0;
  WalkEdges<N, Rule>(corner, band, [&](int32_t row, const EdgeValues<N>& longEnd, const EdgeValues<N>& shortEnd) {
    SpanSetup<N>& s = spans[count];
    if (!SetupSpan<N, Rule>(row, longEnd, shortEnd, s)) return;
    ++count;
    const int32_t first = s.row * kScreenWidth + s.left, last = first + s.count - 1;
    _mm_prefetch(reinterpret_cast<const char*>(depth.cells + first), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(color.pixels + first), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(depth.cells + last), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(color.pixels + last), _MM_HINT_T0);
  });
  return count;
}

template <class L, class Rule>
[[gnu::flatten]] void FillFace(const Rule& rule, const SetupVertex<Rule::kCount> corner[3], RowBand band,
                               ColorBuffer& color, DepthBuffer& depth) {
  constexpr int N = Rule::kCount;
  if constexpr (Rule::kOrder == FaceOrder::kRowByRow) {
    WalkEdges<N, Rule>(corner, band, [&](int32_t row, const EdgeValues<N>& longEnd, const EdgeValues<N>& shortEnd) {
      SpanSetup<N> span;
      if (SetupSpan<N, Rule>(row, longEnd, shortEnd, span)) FillSpan<L>(rule, span, color, depth);
    });
  } else {
    SpanSetup<N> spans[kScreenHeight];
    const int count = SetUpFaceSpans<Rule>(corner, band, color, depth, spans);
    for (int i = 0; i < count; ++i) FillSpan<L>(rule, spans[i], color, depth);
  }
}

// Every filler's face and span loops for the lane set L, in the unit that
// includes this.
#define ORBIS_FILL_FORMS_OF(L, Rule)                                                                      \
  template void FillFace<L, Rule>(const Rule&, const SetupVertex<Rule::kCount>[3], RowBand, ColorBuffer&, \
                                  DepthBuffer&);                                                          \
  template void FillSpan<L, Rule>(const Rule&, const SpanSetup<Rule::kCount>&, ColorBuffer&, DepthBuffer&);
#define ORBIS_FILL_FORMS(L)                             \
  ORBIS_FILL_FORMS_OF(L, FlatRule)                      \
  ORBIS_FILL_FORMS_OF(L, GouraudRule)                   \
  ORBIS_FILL_FORMS_OF(L, TexturedRule)                  \
  ORBIS_FILL_FORMS_OF(L, ModulatedRule)                 \
  ORBIS_FILL_FORMS_OF(L, BumpSpotRule)                  \
  ORBIS_FILL_FORMS_OF(L, SpotStripeRule)                \
  ORBIS_FILL_FORMS_OF(L, BumpSpotStripeRule)            \
  ORBIS_FILL_FORMS_OF(L, DepthOnlyRule<FlatRule>)       \
  ORBIS_FILL_FORMS_OF(L, DepthOnlyRule<GouraudRule>)    \
  ORBIS_FILL_FORMS_OF(L, DepthOnlyRule<TexturedRule>)   \
  ORBIS_FILL_FORMS_OF(L, DepthOnlyRule<ModulatedRule>)  \
  ORBIS_FILL_FORMS_OF(L, DepthOnlyRule<BumpSpotRule>)   \
  ORBIS_FILL_FORMS_OF(L, DepthOnlyRule<SpotStripeRule>) \
  ORBIS_FILL_FORMS_OF(L, DepthOnlyRule<BumpSpotStripeRule>)
