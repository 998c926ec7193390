#pragma once
// A plain model of the shared triangle walk and span rules, written straight
// from the rules: every row from the top vertex down is stepped one slope at
// a time, offscreen or not, and every pixel of a span is visited in order.
// The fillers are compared against it bit for bit.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>
#include <random>
#include <string>
#include <utility>

#include "render/edge_walk.h"
#include "render/fixed_point.h"
#include "scene/state.h"
#include "model_walk.h"

namespace fill_model {

template <int N>
struct Vertex {
  int16_t y;
  int16_t q[N];  // q[0] = x
};

// One row between two edge ends: calls pixel(x, y, values) for every pixel
// left to right; values[0] is the column, values[1..N-1] the attributes.
template <int N, class Pixel>
void DrawSpan(int32_t y, const int32_t* longEnd, const int32_t* shortEnd, Pixel& pixel) {
  if (y < 0 || y >= kScreenHeight) return;
  const int32_t xa = longEnd[0] >> 8, xb = shortEnd[0] >> 8;
  if (xa == xb) return;
  const int32_t* left = xa < xb ? longEnd : shortEnd;
  const int32_t* right = xa < xb ? shortEnd : longEnd;
  int32_t xLeft = xa < xb ? xa : xb;
  int32_t xRight = xa < xb ? xb : xa;
  if (xLeft >= kScreenWidth || xRight <= 0) return;
  const int16_t width = WrapSub16(xRight, xLeft);
  int32_t d[N], value[N];
  for (int i = 1; i < N; ++i) {
    d[i] = DivTrunc32(WrapSub32(right[i], left[i]), width);
    value[i] = left[i];
  }
  if (xLeft < 0) {
    for (int i = 1; i < N; ++i) value[i] = WrapAdd32(value[i], WrapMul32(d[i], -xLeft));
    xLeft = 0;
  }
  if (xRight > kScreenWidth) xRight = kScreenWidth;
  for (int32_t x = xLeft; x < xRight; ++x) {
    value[0] = x;
    pixel(x, y, value);
    for (int i = 1; i < N; ++i) value[i] = WrapAdd32(value[i], d[i]);
  }
}

// The whole triangle; enter(i, v) turns vertex value v of quantity i into
// fixed point.
template <int N, class Enter, class Pixel>
void DrawTriangle(Vertex<N> v[3], Enter enter, Pixel pixel) {
  if (model_walk::SortAndReject(v, [](const Vertex<N>& p) { return p.q[0]; })) return;
  int32_t slope[3][N];  // edges 0-1, 0-2, 1-2
  const int ends[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (int e = 0; e < 3; ++e) {
    const Vertex<N>& a = v[ends[e][0]];
    const Vertex<N>& b = v[ends[e][1]];
    const int16_t dy = WrapSub16(b.y, a.y);
    for (int i = 0; i < N; ++i)
      slope[e][i] = dy == 0 ? 0 : DivTrunc32(EnterFixed(WrapSub16(b.q[i], a.q[i]), 8), dy);
  }
  int32_t longEdge[N], shortEdge[N];
  for (int i = 0; i < N; ++i) longEdge[i] = shortEdge[i] = enter(i, v[0].q[i]);
  for (int32_t y = v[0].y; y < v[1].y; ++y) {
    DrawSpan<N>(y, longEdge, shortEdge, pixel);
    for (int i = 0; i < N; ++i) {
      longEdge[i] = WrapAdd32(longEdge[i], slope[1][i]);
      shortEdge[i] = WrapAdd32(shortEdge[i], slope[0][i]);
    }
  }
  for (int i = 0; i < N; ++i) shortEdge[i] = enter(i, v[1].q[i]);
  for (int32_t y = v[1].y; y < v[2].y; ++y) {
    DrawSpan<N>(y, longEdge, shortEdge, pixel);
    for (int i = 0; i < N; ++i) {
      longEdge[i] = WrapAdd32(longEdge[i], slope[1][i]);
      shortEdge[i] = WrapAdd32(shortEdge[i], slope[2][i]);
    }
  }
}

// Texel index by the rule: row floor(v), column floor(u), low 18 bits.
inline uint32_t TexelIndex(int32_t u, int32_t v) {
  return (static_cast<uint32_t>(v >> 8) * 512u + static_cast<uint32_t>(u >> 8)) % 262144u;
}

// The two screen buffers of one test, on the heap so that the sanitizer
// sees any write past their ends.
struct Screen {
  std::unique_ptr<ColorBuffer> color = std::make_unique<ColorBuffer>();
  std::unique_ptr<DepthBuffer> depth = std::make_unique<DepthBuffer>();

  void Reset() {
    for (auto& p : color->pixels) p = 0;
    for (auto& d : depth->cells) d = kDepthReset;
  }
  void CopyFrom(const Screen& other) {
    *color = *other.color;
    *depth = *other.depth;
  }
  // Index of the first pixel or depth cell that differs, or -1.
  int FirstDifference(const Screen& other) const {
    for (int i = 0; i < kScreenPixels; ++i)
      if (color->pixels[i] != other.color->pixels[i] || depth->cells[i] != other.depth->cells[i]) return i;
    return -1;
  }
  // Cells whose depth differs from the reset value: the pixels drawn.
  int DrawnCells() const {
    int count = 0;
    for (int i = 0; i < kScreenPixels; ++i) count += depth->cells[i] != kDepthReset;
    return count;
  }
};

// A texture whose texels name their own index, with a fourth byte that
// differs from texel to texel, so a pixel tells which texel it came from.
inline std::unique_ptr<Image32> MakeIndexTexture() {
  auto image = std::make_unique<Image32>();
  for (uint32_t i = 0; i < kMapTexels; ++i) image->texels[i] = i | (((i * 7u + 0x35u) & 0xFFu) << 24);
  return image;
}

inline std::unique_ptr<Image32> MakeRandomTexture(std::mt19937& rng) {
  auto image = std::make_unique<Image32>();
  for (auto& t : image->texels) t = static_cast<uint32_t>(rng());
  return image;
}

inline int16_t RandomInt16(std::mt19937& rng, int32_t low, int32_t high) {
  return static_cast<int16_t>(low + static_cast<int32_t>(rng() % static_cast<uint32_t>(high - low + 1)));
}

// Random faces (makeFace(rng)) drawn one over another on a random texture into
// the same screens, draw(face, texture, screen) by the filler against
// model(face, texture, screen); returns the number of pixels drawn (not 0),
// or -1 at the first difference.
template <class MakeFace, class Draw, class Model>
int DrawManyAndCompare(uint32_t seed, int faces, MakeFace makeFace, Draw draw, Model model) {
  std::mt19937 rng(seed);
  const auto texture = MakeRandomTexture(rng);
  Screen drawn, modelled;
  drawn.Reset();
  for (auto& d : drawn.depth->cells) d = static_cast<int32_t>(rng() % (4000 * 256)) - 2000 * 256;
  modelled.CopyFrom(drawn);
  for (int n = 0; n < faces; ++n) {
    const auto f = makeFace(rng);
    draw(f, *texture, drawn);
    model(f, *texture, modelled);
    if (n % 16 == 15 && drawn.FirstDifference(modelled) >= 0) return -1;
  }
  if (drawn.FirstDifference(modelled) >= 0) return -1;
  int changed = 0;
  for (int i = 0; i < kScreenPixels; ++i) changed += drawn.color->pixels[i] != 0;
  return changed;
}

// Spans between random ends, drawn by drawSpan(row, a, b) and by the model
// through pixel: columns from well left of the screen to well right of it
// (a quarter of the long ends anywhere, where the width wraps in 16 bits),
// rows a little outside it too; fillEnd(rng, end) picks the other values.
template <int N, class FillEnd, class DrawSpanFn, class Pixel>
void DrawRandomSpans(std::mt19937& rng, int rounds, FillEnd fillEnd, DrawSpanFn drawSpan, Pixel& pixel) {
  for (int round = 0; round < rounds; ++round) {
    EdgeValues<N> a, b;
    for (auto* end : {&a, &b}) {
      end->q[0] = static_cast<int32_t>(rng() % (3000 * 256)) - 1000 * 256;
      fillEnd(rng, *end);
    }
    if (round % 4 == 0) a.q[0] = static_cast<int32_t>(rng());
    const int32_t row = static_cast<int32_t>(rng() % 470) - 10;
    drawSpan(row, a, b);
    DrawSpan<N>(row, a.q, b.q, pixel);
  }
}

// A random clipped span as the span setup hands it over: any row, any
// length (short ones most often), values and steps from realistic to the
// whole 32-bit range. `coordinates` lists the quantities that address a
// texture: they start inside it half of the time.
template <int N>
SpanSetup<N> RandomSpan(std::mt19937& rng, std::initializer_list<int> coordinates) {
  SpanSetup<N> s;
  s.row = static_cast<int32_t>(rng() % kScreenHeight);
  const auto kind = rng() % 10;
  const auto longest = kind < 5 ? 24 : kind < 8 ? 100 : kScreenWidth;
  s.count = static_cast<int32_t>(1 + rng() % longest);
  s.left = static_cast<int32_t>(rng() % (kScreenWidth - s.count + 1));
  if (rng() % 50 == 0) {  // flush with the end of the buffers, where a whole group would reach past them
    s.row = kScreenHeight - 1;
    s.left = kScreenWidth - s.count;
  }
  s.value[0] = s.left;
  s.step[0] = 1;
  for (int i = 1; i < N; ++i) {
    s.value[i] = static_cast<int32_t>(rng());
    const auto stepKind = rng() % 10;
    s.step[i] = stepKind < 5 ? static_cast<int32_t>(rng() % 4097) - 2048
                : stepKind < 8 ? static_cast<int32_t>(rng())
                               : 0;
  }
  for (int i : coordinates)
    if (rng() % 2) s.value[i] = static_cast<int32_t>(rng() % (512 * 256));
  return s;
}

// Stored depths around the span's own: equal, one nearer, one farther or
// anything, so that passing and failing pixels mix within every group; the
// cells just outside the span get anything, so that a lane let past either
// end would show.
template <int N>
void ScatterDepths(std::mt19937& rng, const SpanSetup<N>& s, int depthIndex, DepthBuffer& depth) {
  int32_t* row = depth.cells + s.row * kScreenWidth;
  const int32_t from = s.left < 8 ? 0 : s.left - 8;
  const int32_t to = s.left + s.count + 8 < kScreenWidth ? s.left + s.count + 8 : kScreenWidth;
  for (int32_t x = from; x < to; ++x) row[x] = static_cast<int32_t>(rng());
  for (int32_t k = 0; k < s.count; ++k) {
    const int32_t z = AdvanceFixed(s.value[depthIndex], s.step[depthIndex], k);
    const int32_t offsets[4] = {0, 1, -1, static_cast<int32_t>(rng())};
    row[s.left + k] = WrapAdd32(z, offsets[rng() % 4]);
  }
}

template <int N>
using SpanFill = std::function<void(const SpanSetup<N>&, const Image32&, ColorBuffer&, DepthBuffer&)>;

// Runs `rounds` random spans through the scalar rule and through each other
// form, each on its own copy of the screen, and returns a description of the
// first difference (empty if there is none). The span and the cells just
// around it are compared after every span, the whole screens at the end.
template <int N>
std::string CompareSpanForms(uint32_t seed, int rounds, int depthIndex, std::initializer_list<int> coordinates,
                             const SpanFill<N>& scalar, const std::vector<SpanFill<N>>& forms) {
  std::mt19937 rng(seed);
  const auto texture = MakeRandomTexture(rng);
  Screen model;
  model.Reset();
  for (auto& p : model.color->pixels) p = static_cast<uint32_t>(rng());
  std::vector<Screen> screens(forms.size());
  for (auto& screen : screens) screen.CopyFrom(model);
  for (int round = 0; round < rounds; ++round) {
    const SpanSetup<N> s = RandomSpan<N>(rng, coordinates);
    ScatterDepths(rng, s, depthIndex, *model.depth);
    const int32_t rowStart = s.row * kScreenWidth;
    for (auto& screen : screens)
      std::copy(model.depth->cells + rowStart, model.depth->cells + rowStart + kScreenWidth,
                screen.depth->cells + rowStart);
    scalar(s, *texture, *model.color, *model.depth);
    for (size_t f = 0; f < forms.size(); ++f) {
      forms[f](s, *texture, *screens[f].color, *screens[f].depth);
      const int start = s.row * kScreenWidth + s.left;
      const int first = start < 8 ? 0 : start - 8;
      const int last = start + s.count + 8 < kScreenPixels ? start + s.count + 8 : kScreenPixels;
      for (int i = first; i < last; ++i)
        if (screens[f].color->pixels[i] != model.color->pixels[i] ||
            screens[f].depth->cells[i] != model.depth->cells[i])
          return "form " + std::to_string(f) + " round " + std::to_string(round) + ": pixel " +
                 std::to_string(i % kScreenWidth) + " of row " + std::to_string(i / kScreenWidth) +
                 " (span row " + std::to_string(s.row) + ", left " + std::to_string(s.left) + ", count " +
                 std::to_string(s.count) + ")";
    }
  }
  for (size_t f = 0; f < forms.size(); ++f)
    if (const int i = screens[f].FirstDifference(model); i >= 0)
      return "form " + std::to_string(f) + " differs at the end at index " + std::to_string(i);
  return "";
}

}  // namespace fill_model
