#pragma once
// Eight pixels at a time for the spans of render modes 3, 6 and 7, compiled
// for AVX2 and called only where simd::HasAvx2() holds. Every lane holds the
// values the scalar rule gives its pixel: lane k starts at q + k x d and all
// lanes add 8 x d per group, wrapping as the scalar sums do. Every texel
// index is reduced to its image first, so no read leaves an image, whatever
// the interpolated values are.
#include <cstdint>

#include "render/simd.h"
#include "render/span_lanes.h"
#include "render/spot_fill.h"

#if ORBIS_HAVE_AVX2
namespace spot_avx2 {

using simd::avx2::I32x8;
using Window = TexelWindow<simd::avx2::EightLanes>;

// Texels at `index` where `active` is set, 0 elsewhere. Each lane is read on
// its own (faster than a gather here); every index must lie in the image.
ORBIS_TARGET_AVX2 inline I32x8 TexelsWhere(const Image32& image, I32x8 index, I32x8 active) {
  return simd::avx2::And(ReadTexels8(image, index), active);
}

ORBIS_TARGET_AVX2 inline Window FindWindow(I32x8 index) {
  using namespace simd::avx2;
  const int32_t first = FirstLane(index), last = LastLane(index);
  Window w;
  w.firstRow = (first < last ? first : last) >> 9;
  w.firstColumn = (first & 511) < (last & 511) ? first & 511 : last & 511;
  w.column = Sub(And(index, Splat(kMapSize - 1)), Splat(w.firstColumn));
  const I32x8 row = Sub(ShiftRightLogical<9>(index), Splat(w.firstRow));
  w.secondRow = Equal(row, Splat(1));
  // Unsigned offsets: a lane left of or above the first one is far out.
  const I32x8 twoRows = AtMostUnsigned(row, Splat(1));
  w.fitsNoise =
      w.firstRow >= 2 && w.firstRow <= kMapSize - 4 && AllLanes(And(twoRows, AtMostUnsigned(w.column, Splat(13))));
  w.fitsTexels = w.firstRow <= kMapSize - 3 && AllLanes(And(twoRows, AtMostUnsigned(w.column, Splat(7))));
  return w;
}

// 16 bytes from p in both halves (PickBytes picks within each half).
ORBIS_TARGET_AVX2 inline I32x8 SixteenBytes(const void* p) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(p)));
}

// Texels at the window's positions: one 8-texel load per row, lanes picked.
ORBIS_TARGET_AVX2 inline I32x8 WindowTexels(const Image32& image, const Window& w) {
  using namespace simd::avx2;
  const uint32_t* first = image.texels + w.firstRow * kMapSize + w.firstColumn;
  return Select(w.secondRow, _mm256_permutevar8x32_epi32(Load(first + kMapSize), w.column),
                _mm256_permutevar8x32_epi32(Load(first), w.column));
}

// Texels at eight wrapped indices: from the window where the group fits it.
ORBIS_TARGET_AVX2 inline I32x8 StripeTexels(const Image32& image, I32x8 index, const Window& w, I32x8 active) {
  if (w.fitsTexels) return WindowTexels(image, w);
  return TexelsWhere(image, index, active);
}

// The noise slopes at the window's centres: 16 bytes from each of the four
// rows around the centres' two, bytes picked per lane (the column offset
// is at most 13, so c - 1 .. c + 1 stay inside the 16).
ORBIS_TARGET_AVX2 inline void WindowSlopes(const Image8& noise, const Window& w, I32x8& gx, I32x8& gy) {
  using namespace simd::avx2;
  const uint8_t* rowAbove = noise.texels + (w.firstRow - 1) * kMapSize + w.firstColumn - 1;
  const I32x8 r0 = SixteenBytes(rowAbove), r1 = SixteenBytes(rowAbove + kMapSize);
  const I32x8 r2 = SixteenBytes(rowAbove + 2 * kMapSize), r3 = SixteenBytes(rowAbove + 3 * kMapSize);
  // Byte picks: c - 1 into byte 0 and c + 1 into byte 1; c alone for the
  // rows above and below; 0x80 clears the other bytes.
  const I32x8 across =
      Or(Or(w.column, ShiftLeft<8>(Add(w.column, Splat(2)))), Splat(static_cast<int32_t>(0x80800000u)));
  const I32x8 down = Or(Add(w.column, Splat(1)), Splat(static_cast<int32_t>(0x80808000u)));
  const I32x8 pair = Select(w.secondRow, PickBytes(r2, across), PickBytes(r1, across));
  const I32x8 up = Select(w.secondRow, PickBytes(r1, down), PickBytes(r0, down));
  const I32x8 under = Select(w.secondRow, PickBytes(r3, down), PickBytes(r2, down));
  gx = Sub(And(pair, Splat(0xFF)), ShiftRightLogical<8>(pair));
  gy = Sub(up, under);
}

// The scalar lookup for the lanes set in `redo`, the others kept.
[[gnu::noinline, gnu::cold]] ORBIS_TARGET_AVX2 inline I32x8 RedoNearEnd(int redo, I32x8 u, I32x8 v, I32x8 mx, I32x8 my,
                                                                        I32x8 texels, const Image8& noise,
                                                                        const Image32& spotMap) {
  using namespace simd::avx2;
  int32_t lu[8], lv[8], lmx[8], lmy[8], out[8];
  Store(lu, u);
  Store(lv, v);
  Store(lmx, mx);
  Store(lmy, my);
  Store(out, texels);
  for (int k = 0; k < 8; ++k)
    if ((redo >> k) & 1) out[k] = static_cast<int32_t>(BumpSpotTexel(lu[k], lv[k], lmx[k], lmy[k], noise, spotMap));
  return Load(out);
}

// The noise slopes through gathers, for groups that do not fit a window.
// One 4-byte read at c - 1 brings both horizontal neighbours (its bytes 0
// and 2); the vertical ones come from two more reads. A read starting
// within 3 bytes of the image's end would run past it, and the one at c - 1
// would miss the wrap to byte 0: those lanes (the last texels of the noise)
// are read clamped and reported in the result, to be redone by the scalar
// lookup.
ORBIS_TARGET_AVX2 inline int GatherSlopes(const Image8& noise, I32x8 centre, I32x8 active, I32x8& gx, I32x8& gy) {
  using namespace simd::avx2;
  const I32x8 wrap = Splat(static_cast<int32_t>(kMapTexels - 1));
  const I32x8 left = And(Sub(centre, Splat(1)), wrap);
  const I32x8 above = And(Sub(centre, Splat(kMapSize)), wrap);
  const I32x8 below = And(Add(centre, Splat(kMapSize)), wrap);
  // Indices are below 2^18, so the signed compare is the unsigned one.
  const I32x8 lastStart = Splat(kMapTexels - 4);
  const I32x8 nearEnd = Or(LessThan(lastStart, left), Or(LessThan(lastStart, above), LessThan(lastStart, below)));
  const int* bytes = reinterpret_cast<const int*>(noise.texels);
  const I32x8 row = _mm256_mask_i32gather_epi32(Zero(), bytes, _mm256_min_epu32(left, lastStart), active, 1);
  const I32x8 up = _mm256_mask_i32gather_epi32(Zero(), bytes, _mm256_min_epu32(above, lastStart), active, 1);
  const I32x8 down = _mm256_mask_i32gather_epi32(Zero(), bytes, _mm256_min_epu32(below, lastStart), active, 1);
  const I32x8 byte = Splat(0xFF);
  gx = Sub(And(row, byte), And(ShiftRightLogical<16>(row), byte));
  gy = Sub(And(up, byte), And(down, byte));
  return LaneBits(And(nearEnd, active));
}

// BumpSpotTexel for eight pixels whose noise centres are `centre` (wrapped)
// with the window `w`, where `active` is set.
[[gnu::always_inline]] ORBIS_TARGET_AVX2 inline I32x8 BumpSpotTexels(I32x8 u, I32x8 v, I32x8 mx, I32x8 my, I32x8 centre,
                                                                     const Window& w, I32x8 active, const Image8& noise,
                                                                     const Image32& spotMap) {
  using namespace simd::avx2;
  I32x8 gx, gy;
  int redo = 0;
  if (w.fitsNoise)
    WindowSlopes(noise, w, gx, gy);
  else
    redo = GatherSlopes(noise, centre, active, gx, gy);

  const I32x8 column = Add(gx, ShiftRightArith<kFrac24_8>(mx));
  const I32x8 mapRow = Add(gy, ShiftRightArith<kFrac24_8>(my));
  // Inside the map when no bit above the ninth is set in either; a negative
  // mx or my is black whatever the slope adds.
  const I32x8 inside = Equal(And(Or(column, mapRow), Splat(~(kMapSize - 1))), Zero());
  const I32x8 negative = LessThan(Or(mx, my), Zero());
  const I32x8 lit = AndNot(negative, And(inside, active));
  // (Unlit lanes read a wrapped index and are then cleared.)
  const I32x8 index = And(Add(ShiftLeft<9>(mapRow), column), Splat(kMapTexels - 1));
  I32x8 texels = TexelsWhere(spotMap, index, lit);
  if (redo != 0) texels = RedoNearEnd(redo, u, v, mx, my, texels, noise, spotMap);
  return texels;
}

struct SpotLanes {
  I32x8 z, u, v, mx, my;
};

template <class Shade>
[[gnu::always_inline]] ORBIS_TARGET_AVX2 inline void FillSpotGroup(uint32_t* pixels, int32_t* cells, I32x8 inside,
                                                                   const SpotLanes& l, const Shade& shade) {
  using namespace simd::avx2;
  const I32x8 stored = Load(cells);
  const I32x8 pass = And(inside, LessThan(l.z, stored));
  if (LaneBits(pass) == 0) return;
  Store(pixels, Select(pass, shade(l.u, l.v, l.mx, l.my, pass), Load(pixels)));
  Store(cells, Select(pass, l.z, stored));
}

template <class Shade, class Texel>
ORBIS_TARGET_AVX2 inline void FillSpotSpan(const SpotSpan& span, const Shade& shade, const Texel& texel,
                                           ColorBuffer& color, DepthBuffer& depth) {
  using namespace simd::avx2;
  if (span.count <= kLongestScalarSpan<8>) {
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
  const SpotLanes step = {Splat(WrapMul32(d[kSpotDepth], 8)), Splat(WrapMul32(d[kSpotU], 8)),
                          Splat(WrapMul32(d[kSpotV], 8)), Splat(WrapMul32(d[kSpotMx], 8)),
                          Splat(WrapMul32(d[kSpotMy], 8))};
  int32_t k = 0;
  for (; k + 8 <= span.count; k += 8) {
    FillSpotGroup(pixels + k, cells + k, Splat(-1), l, shade);
    l = {Add(l.z, step.z), Add(l.u, step.u), Add(l.v, step.v), Add(l.mx, step.mx), Add(l.my, step.my)};
  }
  if (k == span.count) return;
  if (GroupFitsRow(span, k, 8))
    FillSpotGroup(pixels + k, cells + k, LanesBefore(span.count - k), l, shade);
  else
    FillSpotSpanScalar(SpanFrom(span, k), texel, color, depth);
}

}  // namespace spot_avx2
#endif
