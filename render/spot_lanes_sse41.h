#pragma once
// Four pixels at a time for the spans of render modes 3, 6 and 7, compiled
// for SSE4.1 (the form that runs where AVX2 does not).
// The same scheme as the eight-lane form (spot_lanes_avx2.h): lane k starts
// at q + k x d, every texel index is reduced to its image, and the noise and
// stripe texels come from row windows where the four pixels fit two rows.
// Without gathers, a group that does not fit the noise window takes the
// scalar lookup lane by lane.
#include <cstdint>

#include "render/bump_spot_triangle.h"
#include "render/simd.h"
#include "render/span_lanes.h"
#include "render/spot_fill.h"

namespace spot_lanes4 {

using simd::I32x4;
using simd::Splat;

// The four bytes of four texel pairs multiplied in 16-bit lanes, each (s x t) >> 8.
inline I32x4 MultiplyTexels(I32x4 s, I32x4 t) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(t, zero));
  const __m128i high = _mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(t, zero));
  return _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
}

// Where four texel positions lie, as TexelWindow of the eight-lane form,
// from lanes 0 and 3; the texel window holds 4 columns (one 16-byte load).
struct TexelWindow {
  int32_t firstRow, firstColumn;
  I32x4 column;     // offset from firstColumn
  I32x4 secondRow;  // all ones in lanes on firstRow + 1
  bool fitsNoise;   // within 14 columns and two rows, rows 2..508
  bool fitsTexels;  // within 4 columns and two rows, rows 0..509
};

ORBIS_TARGET_SSE41 inline TexelWindow FindWindow(I32x4 index) {
  const int32_t first = _mm_cvtsi128_si32(index), last = _mm_extract_epi32(index, 3);
  TexelWindow w;
  w.firstRow = (first < last ? first : last) >> 9;
  w.firstColumn = (first & 511) < (last & 511) ? first & 511 : last & 511;
  w.column = _mm_sub_epi32(_mm_and_si128(index, Splat(kMapSize - 1)), Splat(w.firstColumn));
  const I32x4 row = _mm_sub_epi32(_mm_srli_epi32(index, 9), Splat(w.firstRow));
  w.secondRow = _mm_cmpeq_epi32(row, Splat(1));
  const I32x4 twoRows = _mm_cmpeq_epi32(_mm_min_epu32(row, Splat(1)), row);
  const I32x4 noiseColumns = _mm_cmpeq_epi32(_mm_min_epu32(w.column, Splat(13)), w.column);
  const I32x4 texelColumns = _mm_cmpeq_epi32(_mm_min_epu32(w.column, Splat(3)), w.column);
  w.fitsNoise = w.firstRow >= 2 && w.firstRow <= kMapSize - 4 &&
                _mm_movemask_epi8(_mm_and_si128(twoRows, noiseColumns)) == 0xFFFF;
  w.fitsTexels = w.firstRow <= kMapSize - 3 && _mm_movemask_epi8(_mm_and_si128(twoRows, texelColumns)) == 0xFFFF;
  return w;
}

inline I32x4 SixteenBytes(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

// Texels at four wrapped indices: from the window where the group fits it.
ORBIS_TARGET_SSE41 inline I32x4 StripeTexels(const Image32& image, I32x4 index, const TexelWindow& w) {
  if (!w.fitsTexels) return ReadTexels4(image, index);
  const uint32_t* first = image.texels + w.firstRow * kMapSize + w.firstColumn;
  // Bytes 4c .. 4c + 3 of the window for column offset c.
  const I32x4 pick = _mm_add_epi32(_mm_mullo_epi32(w.column, Splat(0x04040404)), Splat(0x03020100));
  return _mm_blendv_epi8(_mm_shuffle_epi8(SixteenBytes(first), pick),
                         _mm_shuffle_epi8(SixteenBytes(first + kMapSize), pick), w.secondRow);
}

// BumpSpotTexel for four pixels whose noise centres are `centre` (wrapped).
// The window `w` is that of the noise centres.
ORBIS_TARGET_SSE41 inline I32x4 BumpSpotTexels(I32x4 u, I32x4 v, I32x4 mx, I32x4 my, const TexelWindow& w, const Image8& noise,
                            const Image32& spotMap) {
  if (!w.fitsNoise) {
    alignas(16) int32_t lu[4], lv[4], lmx[4], lmy[4];
    simd::Store(lu, u);
    simd::Store(lv, v);
    simd::Store(lmx, mx);
    simd::Store(lmy, my);
    uint32_t out[4];
    for (int k = 0; k < 4; ++k) out[k] = BumpSpotTexel(lu[k], lv[k], lmx[k], lmy[k], noise, spotMap);
    return simd::Load(out);
  }
  // 16 bytes from each of the four rows around the centres' two, bytes
  // picked per lane as in the eight-lane form.
  const uint8_t* rowAbove = noise.texels + (w.firstRow - 1) * kMapSize + w.firstColumn - 1;
  const I32x4 r0 = SixteenBytes(rowAbove), r1 = SixteenBytes(rowAbove + kMapSize);
  const I32x4 r2 = SixteenBytes(rowAbove + 2 * kMapSize), r3 = SixteenBytes(rowAbove + 3 * kMapSize);
  const I32x4 across = _mm_or_si128(_mm_or_si128(w.column, _mm_slli_epi32(_mm_add_epi32(w.column, Splat(2)), 8)),
                                    Splat(static_cast<int32_t>(0x80800000u)));
  const I32x4 down = _mm_or_si128(_mm_add_epi32(w.column, Splat(1)), Splat(static_cast<int32_t>(0x80808000u)));
  const I32x4 pair = _mm_blendv_epi8(_mm_shuffle_epi8(r1, across), _mm_shuffle_epi8(r2, across), w.secondRow);
  const I32x4 up = _mm_blendv_epi8(_mm_shuffle_epi8(r0, down), _mm_shuffle_epi8(r1, down), w.secondRow);
  const I32x4 under = _mm_blendv_epi8(_mm_shuffle_epi8(r2, down), _mm_shuffle_epi8(r3, down), w.secondRow);
  const I32x4 gx = _mm_sub_epi32(_mm_and_si128(pair, Splat(0xFF)), _mm_srli_epi32(pair, 8));
  const I32x4 gy = _mm_sub_epi32(up, under);

  const I32x4 zero = _mm_setzero_si128();
  const I32x4 column = _mm_add_epi32(gx, _mm_srai_epi32(mx, kFrac24_8));
  const I32x4 mapRow = _mm_add_epi32(gy, _mm_srai_epi32(my, kFrac24_8));
  const I32x4 inside = _mm_cmpeq_epi32(_mm_and_si128(_mm_or_si128(column, mapRow), Splat(~(kMapSize - 1))), zero);
  const I32x4 negative = _mm_cmplt_epi32(_mm_or_si128(mx, my), zero);
  const I32x4 lit = _mm_andnot_si128(negative, inside);
  const I32x4 index = _mm_and_si128(_mm_add_epi32(_mm_slli_epi32(mapRow, 9), column), Splat(kMapTexels - 1));
  return _mm_and_si128(ReadTexels4(spotMap, index), lit);
}

// The pixel loop shared by the three spans, four pixels at a time: as the
// eight-lane loop, with the last partial group read and written whole where
// it fits the buffers, and the scalar rule `tail` for the last pixels where
// it would not.
template <class Shade, class Tail>
ORBIS_TARGET_SSE41 inline void FillSpotSpan(const SpotSpan& s, ColorBuffer& color, DepthBuffer& depth, const Shade& shade,
                         const Tail& tail) {
  using namespace simd;
  const int32_t first = s.row * kScreenWidth + s.left;
  int32_t* cells = depth.cells + first;
  uint32_t* pixels = color.pixels + first;
  I32x4 z = Ramp(s.value[kSpotDepth], s.step[kSpotDepth]);
  I32x4 u = Ramp(s.value[kSpotU], s.step[kSpotU]);
  I32x4 v = Ramp(s.value[kSpotV], s.step[kSpotV]);
  I32x4 mx = Ramp(s.value[kSpotMx], s.step[kSpotMx]);
  I32x4 my = Ramp(s.value[kSpotMy], s.step[kSpotMy]);
  const I32x4 dz = Splat(WrapMul32(s.step[kSpotDepth], 4));
  const I32x4 du = Splat(WrapMul32(s.step[kSpotU], 4));
  const I32x4 dv = Splat(WrapMul32(s.step[kSpotV], 4));
  const I32x4 dmx = Splat(WrapMul32(s.step[kSpotMx], 4));
  const I32x4 dmy = Splat(WrapMul32(s.step[kSpotMy], 4));
  for (int32_t k = 0; k < s.count; k += 4) {
    if (!GroupFitsRow(s, k, 4)) return tail(SpanFrom(s, k));
    const I32x4 stored = Load(cells + k);
    const I32x4 pass = And(LanesBefore4(s.count - k), LessThan(z, stored));
    if (LaneBits(pass) != 0) {
      Store(pixels + k, Select(pass, shade(u, v, mx, my), Load(pixels + k)));
      Store(cells + k, Select(pass, z, stored));
    }
    z = Add(z, dz);
    u = Add(u, du);
    v = Add(v, dv);
    mx = Add(mx, dmx);
    my = Add(my, dmy);
  }
}

}  // namespace spot_lanes4
