#pragma once
// Plain scalar models of the flat and Gouraud fillers, written straight from
// the rules (one pixel at a time, every row stepped, nothing skipped in
// closed form), to compare the grouped fillers with bit for bit.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "scene/numeric.h"
#include "scene/state.h"
#include "model_walk.h"

namespace span_model {

// A span end: column in 24.8 and the values of the filler (depth; for the
// Gouraud filler also blue, green, red, all 24.8 as the edge holds them).
struct End {
  int32_t x;
  int32_t q[4];
};

inline uint32_t ClampByte(int32_t whole) { return whole < 0 ? 0u : whole > 255 ? 255u : uint32_t(whole); }

// Row test, empty span, order, reject, slopes on the unclipped 16-bit
// width, left clip, right clip. Channels (Gouraud) become whole numbers first.
struct Span {
  int32_t left = 0, right = 0, z = 0, dz = 0;
  int32_t c[3] = {}, dc[3] = {};
};

inline bool SetUp(int32_t row, End a, End b, bool gouraud, Span& s) {
  if (row < 0 || row >= kScreenHeight) return false;
  int32_t xa = a.x >> 8, xb = b.x >> 8;
  if (xa == xb) return false;
  if (xb < xa) {
    std::swap(a, b);
    std::swap(xa, xb);
  }
  if (xa >= kScreenWidth || xb <= 0) return false;
  const int16_t w = WrapSub16(xb, xa);
  s.dz = DivTrunc32(WrapSub32(b.q[0], a.q[0]), w);
  s.z = a.q[0];
  for (int i = 0; i < 3 && gouraud; ++i) {
    const int32_t left = a.q[1 + i] >> 8, right = b.q[1 + i] >> 8;
    s.dc[i] = DivTrunc32(WrapMul32(WrapSub32(right, left), 256), w);
    s.c[i] = left;
  }
  if (xa < 0) {
    const int32_t n = -xa;
    s.z = WrapAdd32(s.z, WrapMul32(s.dz, n));
    for (int i = 0; i < 3; ++i) s.c[i] = WrapAdd32(s.c[i], WrapMul32(s.dc[i], n) >> 8);
    xa = 0;
  }
  s.left = xa;
  s.right = std::min(xb, kScreenWidth);
  return true;
}

inline void FlatSpan(int32_t row, End a, End b, uint32_t faceColor, ColorBuffer& color, DepthBuffer& depth) {
  Span s;
  if (!SetUp(row, a, b, false, s)) return;
  for (int32_t x = s.left; x < s.right; ++x) {
    const int32_t z = WrapAdd32(s.z, WrapMul32(x - s.left, s.dz));
    const int32_t at = row * kScreenWidth + x;
    if (z < depth.cells[at]) {
      depth.cells[at] = z;
      color.pixels[at] = faceColor | 0xFF000000u;
    }
  }
}

inline void GouraudSpan(int32_t row, End a, End b, ColorBuffer& color, DepthBuffer& depth) {
  Span s;
  if (!SetUp(row, a, b, true, s)) return;
  for (int32_t x = s.left; x < s.right; ++x) {
    const int32_t k = x - s.left;
    const int32_t z = WrapAdd32(s.z, WrapMul32(k, s.dz));
    const int32_t at = row * kScreenWidth + x;
    if (!(z < depth.cells[at])) continue;
    uint32_t pixel = 0xFF000000u;
    for (int i = 0; i < 3; ++i) {
      const int32_t v = WrapAdd32(WrapMul32(s.c[i], 256), WrapMul32(k, s.dc[i]));
      pixel |= ClampByte(v >> 8) << (8 * i);
    }
    depth.cells[at] = z;
    color.pixels[at] = pixel;
  }
}

// A corner: x, y and the values (depth, then blue, green, red) in plain units.
struct Corner {
  int16_t x, y;
  int16_t q[4];
};

// The whole triangle: sort, reject, three edges, every row from y0 to y2 - 1
// stepped one at a time. fracDepth is 16 for the flat filler, 8 otherwise.
template <class SpanFn>
void Triangle(Corner v[3], int valueCount, int fracDepth, SpanFn span) {
  if (model_walk::SortAndReject(v, [](const Corner& p) { return p.x; })) return;
  auto frac = [&](int i) { return i == 0 ? fracDepth : 8; };
  auto enter = [&](const Corner& c) {
    End e{int32_t(uint32_t(int32_t(c.x)) << 8), {}};
    for (int i = 0; i < valueCount; ++i) e.q[i] = int32_t(uint32_t(int32_t(c.q[i])) << frac(i));
    return e;
  };
  auto slopes = [&](const Corner& a, const Corner& b) {
    End s{};
    const int16_t dy = WrapSub16(b.y, a.y);
    if (dy == 0) return s;
    s.x = DivTrunc32(int32_t(uint32_t(int32_t(WrapSub16(b.x, a.x))) << 8), dy);
    for (int i = 0; i < valueCount; ++i)
      s.q[i] = DivTrunc32(int32_t(uint32_t(int32_t(WrapSub16(b.q[i], a.q[i]))) << frac(i)), dy);
    return s;
  };
  auto step = [&](End& e, const End& s) {
    e.x = WrapAdd32(e.x, s.x);
    for (int i = 0; i < valueCount; ++i) e.q[i] = WrapAdd32(e.q[i], s.q[i]);
  };
  const End s01 = slopes(v[0], v[1]), s02 = slopes(v[0], v[2]), s12 = slopes(v[1], v[2]);
  End longEdge = enter(v[0]), shortEdge = enter(v[0]);
  int32_t y = v[0].y;
  for (; y < v[1].y; ++y) {
    span(y, longEdge, shortEdge);
    step(longEdge, s02);
    step(shortEdge, s01);
  }
  shortEdge = enter(v[1]);
  for (; y < v[2].y; ++y) {
    span(y, longEdge, shortEdge);
    step(longEdge, s02);
    step(shortEdge, s12);
  }
}

// Buffers of their own (so the sanitizer sees any write outside them),
// filled with random contents.
struct Buffers {
  std::unique_ptr<ColorBuffer> color = std::make_unique<ColorBuffer>();
  std::unique_ptr<DepthBuffer> depth = std::make_unique<DepthBuffer>();

  void Randomize(std::mt19937& rng, int32_t depthLow, int32_t depthHigh) {
    std::uniform_int_distribution<int32_t> z(depthLow, depthHigh);
    for (uint32_t& p : color->pixels) p = static_cast<uint32_t>(rng());
    for (int32_t& d : depth->cells) d = z(rng);
  }
  // Black, and every depth cell at the reset value.
  void Clear() {
    std::fill_n(color->pixels, kScreenPixels, 0u);
    std::fill_n(depth->cells, kScreenPixels, kDepthReset);
  }
  void CopyFrom(const Buffers& other) {
    *color = *other.color;
    *depth = *other.depth;
  }
  bool operator==(const Buffers& other) const {
    return std::memcmp(color.get(), other.color.get(), sizeof(ColorBuffer)) == 0 &&
           std::memcmp(depth.get(), other.depth.get(), sizeof(DepthBuffer)) == 0;
  }
};

// A row the same in both (rows off the screen are never drawn).
inline bool SameRow(const Buffers& a, const Buffers& b, int32_t row) {
  if (row < 0 || row >= kScreenHeight) return true;
  const int32_t at = row * kScreenWidth;
  return std::equal(a.color->pixels + at, a.color->pixels + at + kScreenWidth, b.color->pixels + at) &&
         std::equal(a.depth->cells + at, a.depth->cells + at + kScreenWidth, b.depth->cells + at);
}

// The model's buffers and those of the same spans drawn through the
// dispatch, by the scalar loop, the four-lane loop and the eight-lane one,
// all from one random start. A grouped set counts only where the processor
// runs its form.
struct SpanForms {
  Buffers model, picked, scalar, sse, avx;
  bool hasSse41, hasAvx2;

  SpanForms(std::mt19937& rng, int32_t depthLow, int32_t depthHigh, bool sse41, bool avx2)
      : hasSse41(sse41), hasAvx2(avx2) {
    model.Randomize(rng, depthLow, depthHigh);
    picked.CopyFrom(model);
    scalar.CopyFrom(model);
    sse.CopyFrom(model);
    avx.CopyFrom(model);
  }
  // The first set whose row differs from the model's, or "" if none does.
  std::string RowDiffers(int32_t row) const {
    if (!SameRow(model, picked, row)) return "dispatch";
    if (!SameRow(model, scalar, row)) return "scalar";
    if (hasSse41 && !SameRow(model, sse, row)) return "sse4.1";
    if (hasAvx2 && !SameRow(model, avx, row)) return "avx2";
    return "";
  }
  // The sets that differ anywhere from the model's, or "" if none does.
  std::string Differs() const {
    std::string sets;
    if (!(model == picked)) sets += " dispatch";
    if (!(model == scalar)) sets += " scalar";
    if (hasSse41 && !(model == sse)) sets += " sse4.1";
    if (hasAvx2 && !(model == avx)) sets += " avx2";
    return sets;
  }
};

}  // namespace span_model
