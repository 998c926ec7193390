#pragma once
// Four pixels at a time for the spans of render modes 3, 6 and 7, compiled
// for SSE4.1 (the form that runs where AVX2 does not). The same scheme as
// the eight-lane form (spot_lanes_avx2.h), name for name: lane k starts at
// q + k x d, every texel index is reduced to its image, and the noise and
// stripe texels come from row windows where the four pixels fit two rows.
// Without gathers, a group that does not fit the noise window takes the
// scalar lookup lane by lane.
#include <cstdint>

#include "render/simd.h"
#include "render/span_lanes.h"
#include "render/spot_fill.h"

namespace spot_sse41 {

using simd::I32x4;
using Window = TexelWindow<simd::FourLanes>;

ORBIS_TARGET_SSE41 inline Window FindWindow(I32x4 index) {
  using namespace simd;
  const int32_t first = FirstLane(index), last = LastLane(index);
  Window w;
  w.firstRow = (first < last ? first : last) >> 9;
  w.firstColumn = (first & 511) < (last & 511) ? first & 511 : last & 511;
  w.column = Sub(And(index, Splat(kMapSize - 1)), Splat(w.firstColumn));
  const I32x4 row = Sub(ShiftRightLogical<9>(index), Splat(w.firstRow));
  w.secondRow = Equal(row, Splat(1));
  // Unsigned offsets: a lane left of or above the first one is far out.
  const I32x4 twoRows = AtMostUnsigned(row, Splat(1));
  w.fitsNoise =
      w.firstRow >= 2 && w.firstRow <= kMapSize - 4 && AllLanes(And(twoRows, AtMostUnsigned(w.column, Splat(13))));
  w.fitsTexels = w.firstRow <= kMapSize - 3 && AllLanes(And(twoRows, AtMostUnsigned(w.column, Splat(3))));
  return w;
}

// 16 bytes from p.
inline I32x4 SixteenBytes(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

// Texels at the window's positions: one 4-texel load per row, lanes picked
// (bytes 4c .. 4c + 3 for column offset c).
ORBIS_TARGET_SSE41 inline I32x4 WindowTexels(const Image32& image, const Window& w) {
  using namespace simd;
  const uint32_t* first = image.texels + w.firstRow * kMapSize + w.firstColumn;
  const I32x4 pick = Add(MulLow(w.column, Splat(0x04040404)), Splat(0x03020100));
  return Select(w.secondRow, PickBytes(SixteenBytes(first + kMapSize), pick), PickBytes(SixteenBytes(first), pick));
}

// Texels at four wrapped indices: from the window where the group fits it.
ORBIS_TARGET_SSE41 inline I32x4 StripeTexels(const Image32& image, I32x4 index, const Window& w) {
  if (w.fitsTexels) return WindowTexels(image, w);
  return ReadTexels4(image, index);
}

// The noise slopes at the window's centres: 16 bytes from each of the four
// rows around the centres' two, bytes picked per lane (the column offset
// is at most 13, so c - 1 .. c + 1 stay inside the 16).
ORBIS_TARGET_SSE41 inline void WindowSlopes(const Image8& noise, const Window& w, I32x4& gx, I32x4& gy) {
  using namespace simd;
  const uint8_t* rowAbove = noise.texels + (w.firstRow - 1) * kMapSize + w.firstColumn - 1;
  const I32x4 r0 = SixteenBytes(rowAbove), r1 = SixteenBytes(rowAbove + kMapSize);
  const I32x4 r2 = SixteenBytes(rowAbove + 2 * kMapSize), r3 = SixteenBytes(rowAbove + 3 * kMapSize);
  // Byte picks: c - 1 into byte 0 and c + 1 into byte 1; c alone for the
  // rows above and below; 0x80 clears the other bytes.
  const I32x4 across =
      Or(Or(w.column, ShiftLeft<8>(Add(w.column, Splat(2)))), Splat(static_cast<int32_t>(0x80800000u)));
  const I32x4 down = Or(Add(w.column, Splat(1)), Splat(static_cast<int32_t>(0x80808000u)));
  const I32x4 pair = Select(w.secondRow, PickBytes(r2, across), PickBytes(r1, across));
  const I32x4 up = Select(w.secondRow, PickBytes(r1, down), PickBytes(r0, down));
  const I32x4 under = Select(w.secondRow, PickBytes(r3, down), PickBytes(r2, down));
  gx = Sub(And(pair, Splat(0xFF)), ShiftRightLogical<8>(pair));
  gy = Sub(up, under);
}

// BumpSpotTexel for four pixels whose noise centres' window is `w`.
ORBIS_TARGET_SSE41 inline I32x4 BumpSpotTexels(I32x4 u, I32x4 v, I32x4 mx, I32x4 my, const Window& w,
                                               const Image8& noise, const Image32& spotMap) {
  using namespace simd;
  if (!w.fitsNoise) {
    alignas(16) int32_t lu[4], lv[4], lmx[4], lmy[4];
    Store(lu, u);
    Store(lv, v);
    Store(lmx, mx);
    Store(lmy, my);
    uint32_t out[4];
    for (int k = 0; k < 4; ++k) out[k] = BumpSpotTexel(lu[k], lv[k], lmx[k], lmy[k], noise, spotMap);
    return Load(out);
  }
  I32x4 gx, gy;
  WindowSlopes(noise, w, gx, gy);
  const I32x4 column = Add(gx, ShiftRightArith<kFrac24_8>(mx));
  const I32x4 mapRow = Add(gy, ShiftRightArith<kFrac24_8>(my));
  // Inside the map when no bit above the ninth is set in either; a negative
  // mx or my is black whatever the slope adds.
  const I32x4 inside = Equal(And(Or(column, mapRow), Splat(~(kMapSize - 1))), Zero());
  const I32x4 negative = LessThan(Or(mx, my), Zero());
  const I32x4 lit = AndNot(negative, inside);
  // (Unlit lanes read a wrapped index and are then cleared.)
  const I32x4 index = And(Add(ShiftLeft<9>(mapRow), column), Splat(kMapTexels - 1));
  return And(ReadTexels4(spotMap, index), lit);
}

// The five quantities of a group, lane by lane.
struct SpotLanes {
  I32x4 z, u, v, mx, my;
};

// One group of pixels; `inside` masks off the lanes past the span's end.
// `shade(u, v, mx, my, pass)` gives the colours of the lanes in `pass`; a
// group where no pixel passes reads no texel.
template <class Shade>
ORBIS_TARGET_SSE41 inline void FillSpotGroup(uint32_t* pixels, int32_t* cells, I32x4 inside, const SpotLanes& l,
                                             const Shade& shade) {
  using namespace simd;
  const I32x4 stored = Load(cells);
  const I32x4 pass = And(inside, LessThan(l.z, stored));
  if (LaneBits(pass) == 0) return;
  Store(pixels, Select(pass, shade(l.u, l.v, l.mx, l.my, pass), Load(pixels)));
  Store(cells, Select(pass, l.z, stored));
}

// The pixel loop shared by the three spans, four pixels at a time; `texel`
// is the scalar rule's, for the pixels past the row's last whole group.
template <class Shade, class Texel>
ORBIS_TARGET_SSE41 inline void FillSpotSpan(const SpotSpan& span, const Shade& shade, const Texel& texel,
                                            ColorBuffer& color, DepthBuffer& depth) {
  using namespace simd;
  if (span.count <= kLongestScalarSpan<4>) {
    FillSpotSpanScalar(span, texel, color, depth);
    return;
  }
  const int32_t first = span.row * kScreenWidth + span.left;
  uint32_t* const pixels = color.pixels + first;
  int32_t* const cells = depth.cells + first;
  const int32_t* q = span.value;
  const int32_t* d = span.step;
  SpotLanes l = {Ramp(q[kSpotDepth], d[kSpotDepth]), Ramp(q[kSpotU], d[kSpotU]), Ramp(q[kSpotV], d[kSpotV]),
                 Ramp(q[kSpotMx], d[kSpotMx]), Ramp(q[kSpotMy], d[kSpotMy])};
  const SpotLanes step = {Splat(WrapMul32(d[kSpotDepth], 4)), Splat(WrapMul32(d[kSpotU], 4)),
                          Splat(WrapMul32(d[kSpotV], 4)), Splat(WrapMul32(d[kSpotMx], 4)),
                          Splat(WrapMul32(d[kSpotMy], 4))};
  int32_t k = 0;
  for (; k + 4 <= span.count; k += 4) {
    FillSpotGroup(pixels + k, cells + k, Splat(-1), l, shade);
    l = {Add(l.z, step.z), Add(l.u, step.u), Add(l.v, step.v), Add(l.mx, step.mx), Add(l.my, step.my)};
  }
  if (k == span.count) return;
  if (GroupFitsRow(span, k, 4))
    FillSpotGroup(pixels + k, cells + k, LanesBefore(span.count - k), l, shade);
  else
    FillSpotSpanScalar(SpanFrom(span, k), texel, color, depth);
}

}  // namespace spot_sse41
