#pragma once
// Eight pixels at a time for the spans of render modes 3, 6 and 7, compiled
// for AVX2 and called only where simd::HasAvx2() holds. Every lane holds the
// values the scalar rule gives its pixel: lane k starts at q + k x d and all
// lanes add 8 x d per group, wrapping as the scalar sums do. Every texel
// index is reduced to its image first, so no read leaves an image, whatever
// the interpolated values are.
#include <cstdint>

#include "render/bump_spot_triangle.h"
#include "render/simd.h"
#include "render/span_lanes.h"
#include "render/spot_fill.h"

#if ORBIS_HAVE_AVX2
namespace spot_lanes {

using simd::avx2::I32x8;
using simd::avx2::Splat;

ORBIS_TARGET_AVX2 inline I32x8 Floor(I32x8 q) { return _mm256_srai_epi32(q, kFrac24_8); }

// Texels at `index` where `active` is set, 0 elsewhere. Each lane is read on
// its own (faster than a gather here); every index must lie in the image.
ORBIS_TARGET_AVX2 inline I32x8 TexelsWhere(const Image32& image, I32x8 index, I32x8 active) {
  return _mm256_and_si256(ReadTexels8(image, index), active);
}

// The four bytes of eight texel pairs multiplied in 16-bit lanes, each (s x t) >> 8.
ORBIS_TARGET_AVX2 inline I32x8 MultiplyTexels(I32x8 s, I32x8 t) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i low = _mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(t, zero));
  const __m256i high = _mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(t, zero));
  return _mm256_packus_epi16(_mm256_srli_epi16(low, 8), _mm256_srli_epi16(high, 8));
}

// Where eight texel positions of one image lie: row and column of each
// (from the wrapped linear index), and their offsets from the lowest row and
// column of lanes 0 and 7. Along a span the texture position moves by less
// than a texel per pixel as a rule, so most groups of eight fall within two
// neighbouring rows and a few columns; then plain row loads and byte or lane
// shuffles replace the reads lane by lane. Whether a group fits is checked on every
// lane, so the choice never changes a value.
struct TexelWindow {
  int32_t firstRow, firstColumn;
  I32x8 column;     // offset from firstColumn
  I32x8 secondRow;  // all ones in lanes on firstRow + 1
  int fitsNoise;    // every lane within 14 columns and two rows, rows 2..508
  int fitsTexels;   // every lane within 8 columns and two rows, rows 0..509
};

ORBIS_TARGET_AVX2 inline TexelWindow FindWindow(I32x8 index) {
  const int32_t first = _mm256_cvtsi256_si32(index), last = _mm256_extract_epi32(index, 7);
  TexelWindow w;
  w.firstRow = (first < last ? first : last) >> 9;
  w.firstColumn = (first & 511) < (last & 511) ? first & 511 : last & 511;
  w.column = _mm256_sub_epi32(_mm256_and_si256(index, Splat(kMapSize - 1)), Splat(w.firstColumn));
  const I32x8 row = _mm256_sub_epi32(_mm256_srli_epi32(index, 9), Splat(w.firstRow));
  w.secondRow = _mm256_cmpeq_epi32(row, Splat(1));
  // Unsigned offsets: a lane left of or above the first one is far out.
  const I32x8 twoRows = _mm256_cmpeq_epi32(_mm256_min_epu32(row, Splat(1)), row);
  const I32x8 noiseColumns = _mm256_cmpeq_epi32(_mm256_min_epu32(w.column, Splat(13)), w.column);
  const I32x8 texelColumns = _mm256_cmpeq_epi32(_mm256_min_epu32(w.column, Splat(7)), w.column);
  w.fitsNoise = w.firstRow >= 2 && w.firstRow <= kMapSize - 4 &&
                _mm256_movemask_epi8(_mm256_and_si256(twoRows, noiseColumns)) == -1;
  w.fitsTexels = w.firstRow <= kMapSize - 3 && _mm256_movemask_epi8(_mm256_and_si256(twoRows, texelColumns)) == -1;
  return w;
}

// Texels at the window's positions: one 8-texel load per row, lanes picked.
ORBIS_TARGET_AVX2 inline I32x8 WindowTexels(const Image32& image, const TexelWindow& w) {
  const uint32_t* first = image.texels + w.firstRow * kMapSize + w.firstColumn;
  const I32x8 upper = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first));
  const I32x8 lower = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + kMapSize));
  return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(upper, w.column), _mm256_permutevar8x32_epi32(lower, w.column),
                            w.secondRow);
}

// Texels at eight wrapped indices: from the window where the group fits it.
ORBIS_TARGET_AVX2 inline I32x8 StripeTexels(const Image32& image, I32x8 index, const TexelWindow& w, I32x8 active) {
  if (w.fitsTexels) return WindowTexels(image, w);
  return TexelsWhere(image, index, active);
}

// 16 bytes in both halves (the byte shuffle picks within each half).
ORBIS_TARGET_AVX2 inline I32x8 SixteenBytes(const uint8_t* p) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// The noise slopes at the window's centres: 16 bytes from each of the four
// rows around the centres' two, bytes picked per lane (the column offset
// is at most 13, so c - 1 .. c + 1 stay inside the 16).
ORBIS_TARGET_AVX2 inline void WindowSlopes(const Image8& noise, const TexelWindow& w, I32x8& gx, I32x8& gy) {
  const uint8_t* rowAbove = noise.texels + (w.firstRow - 1) * kMapSize + w.firstColumn - 1;
  const I32x8 r0 = SixteenBytes(rowAbove), r1 = SixteenBytes(rowAbove + kMapSize);
  const I32x8 r2 = SixteenBytes(rowAbove + 2 * kMapSize), r3 = SixteenBytes(rowAbove + 3 * kMapSize);
  // Byte picks: c - 1 into byte 0 and c + 1 into byte 1; c alone for the
  // rows above and below; 0x80 clears the other bytes.
  const I32x8 across =
      _mm256_or_si256(_mm256_or_si256(w.column, _mm256_slli_epi32(_mm256_add_epi32(w.column, Splat(2)), 8)),
                      Splat(static_cast<int32_t>(0x80800000u)));
  const I32x8 down = _mm256_or_si256(_mm256_add_epi32(w.column, Splat(1)), Splat(static_cast<int32_t>(0x80808000u)));
  const I32x8 pair = _mm256_blendv_epi8(_mm256_shuffle_epi8(r1, across), _mm256_shuffle_epi8(r2, across), w.secondRow);
  const I32x8 up = _mm256_blendv_epi8(_mm256_shuffle_epi8(r0, down), _mm256_shuffle_epi8(r1, down), w.secondRow);
  const I32x8 under = _mm256_blendv_epi8(_mm256_shuffle_epi8(r2, down), _mm256_shuffle_epi8(r3, down), w.secondRow);
  gx = _mm256_sub_epi32(_mm256_and_si256(pair, Splat(0xFF)), _mm256_srli_epi32(pair, 8));
  gy = _mm256_sub_epi32(up, under);
}

// The scalar lookup for the lanes set in `redo`, the others kept.
[[gnu::noinline, gnu::cold]] ORBIS_TARGET_AVX2 inline I32x8 RedoNearEnd(int redo, I32x8 u, I32x8 v, I32x8 mx, I32x8 my,
                                                                        I32x8 texels, const Image8& noise,
                                                                        const Image32& spotMap) {
  alignas(32) int32_t lu[8], lv[8], lmx[8], lmy[8], out[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lu), u);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lv), v);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lmx), mx);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lmy), my);
  _mm256_store_si256(reinterpret_cast<__m256i*>(out), texels);
  for (int k = 0; k < 8; ++k)
    if ((redo >> k) & 1) out[k] = static_cast<int32_t>(BumpSpotTexel(lu[k], lv[k], lmx[k], lmy[k], noise, spotMap));
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(out));
}

// The noise slopes through gathers, for groups that do not fit a window.
// One 4-byte read at c - 1 brings both horizontal neighbours (its bytes 0
// and 2); the vertical ones come from two more reads. A read starting
// within 3 bytes of the image's end would run past it, and the one at c - 1
// would miss the wrap to byte 0: those lanes (the last texels of the noise)
// are read clamped and reported in the result, to be redone by the scalar
// lookup.
ORBIS_TARGET_AVX2 inline int GatherSlopes(const Image8& noise, I32x8 centre, I32x8 active, I32x8& gx, I32x8& gy) {
  const I32x8 wrap = Splat(static_cast<int32_t>(kMapTexels - 1));
  const I32x8 left = _mm256_and_si256(_mm256_sub_epi32(centre, Splat(1)), wrap);
  const I32x8 above = _mm256_and_si256(_mm256_sub_epi32(centre, Splat(kMapSize)), wrap);
  const I32x8 below = _mm256_and_si256(_mm256_add_epi32(centre, Splat(kMapSize)), wrap);
  const I32x8 lastStart = Splat(kMapTexels - 4);
  const I32x8 nearEnd =
      _mm256_or_si256(_mm256_cmpgt_epi32(left, lastStart),
                      _mm256_or_si256(_mm256_cmpgt_epi32(above, lastStart), _mm256_cmpgt_epi32(below, lastStart)));
  const int* bytes = reinterpret_cast<const int*>(noise.texels);
  const I32x8 zero = _mm256_setzero_si256();
  const I32x8 row = _mm256_mask_i32gather_epi32(zero, bytes, _mm256_min_epu32(left, lastStart), active, 1);
  const I32x8 up = _mm256_mask_i32gather_epi32(zero, bytes, _mm256_min_epu32(above, lastStart), active, 1);
  const I32x8 down = _mm256_mask_i32gather_epi32(zero, bytes, _mm256_min_epu32(below, lastStart), active, 1);
  const I32x8 byte = Splat(0xFF);
  gx = _mm256_sub_epi32(_mm256_and_si256(row, byte), _mm256_and_si256(_mm256_srli_epi32(row, 16), byte));
  gy = _mm256_sub_epi32(_mm256_and_si256(up, byte), _mm256_and_si256(down, byte));
  return _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(nearEnd, active)));
}

// BumpSpotTexel for eight pixels whose noise centres are `centre` (wrapped).
[[gnu::always_inline]] ORBIS_TARGET_AVX2 inline I32x8 BumpSpotTexels(I32x8 u, I32x8 v, I32x8 mx, I32x8 my, I32x8 centre,
                                                                     const TexelWindow& w, I32x8 active,
                                                                     const Image8& noise, const Image32& spotMap) {
  I32x8 gx, gy;
  int redo = 0;
  if (w.fitsNoise)
    WindowSlopes(noise, w, gx, gy);
  else
    redo = GatherSlopes(noise, centre, active, gx, gy);

  const I32x8 zero = _mm256_setzero_si256();
  const I32x8 column = _mm256_add_epi32(gx, Floor(mx));
  const I32x8 mapRow = _mm256_add_epi32(gy, Floor(my));
  // Inside the map when no bit above the ninth is set in either; a negative
  // mx or my is black whatever the slope adds.
  const I32x8 either = _mm256_or_si256(column, mapRow);
  const I32x8 inside = _mm256_cmpeq_epi32(_mm256_and_si256(either, Splat(~(kMapSize - 1))), zero);
  const I32x8 negative = _mm256_cmpgt_epi32(zero, _mm256_or_si256(mx, my));
  const I32x8 lit = _mm256_andnot_si256(negative, _mm256_and_si256(inside, active));
  // (Unlit lanes read a wrapped index and are then cleared.)
  const I32x8 index = _mm256_add_epi32(_mm256_slli_epi32(mapRow, 9), column);
  I32x8 texels = TexelsWhere(spotMap, _mm256_and_si256(index, Splat(kMapTexels - 1)), lit);
  if (redo != 0) texels = RedoNearEnd(redo, u, v, mx, my, texels, noise, spotMap);
  return texels;
}

// The pixel loop shared by the three spans: depth test and writes for eight
// pixels at a time. `shade(u, v, mx, my, pass)` gives the colours of the
// lanes in `pass`; a group where no pixel passes reads no texel. The last,
// partial group is read and written whole with its extra lanes masked off
// the test, so they store back what they read; only where a whole group
// would reach past the end of the buffers do masked moves take over.
template <class Shade>
ORBIS_TARGET_AVX2 inline void FillSpotSpan(const SpotSpan& s, ColorBuffer& color, DepthBuffer& depth,
                                           const Shade& shade) {
  using namespace simd::avx2;
  const int32_t first = s.row * kScreenWidth + s.left;
  int32_t* cells = depth.cells + first;
  uint32_t* pixels = color.pixels + first;
  I32x8 z = Ramp(s.value[kSpotDepth], s.step[kSpotDepth]);
  I32x8 u = Ramp(s.value[kSpotU], s.step[kSpotU]);
  I32x8 v = Ramp(s.value[kSpotV], s.step[kSpotV]);
  I32x8 mx = Ramp(s.value[kSpotMx], s.step[kSpotMx]);
  I32x8 my = Ramp(s.value[kSpotMy], s.step[kSpotMy]);
  const I32x8 dz = Splat(WrapMul32(s.step[kSpotDepth], 8));
  const I32x8 du = Splat(WrapMul32(s.step[kSpotU], 8));
  const I32x8 dv = Splat(WrapMul32(s.step[kSpotV], 8));
  const I32x8 dmx = Splat(WrapMul32(s.step[kSpotMx], 8));
  const I32x8 dmy = Splat(WrapMul32(s.step[kSpotMy], 8));
  for (int32_t k = 0; k < s.count; k += 8) {
    const I32x8 inSpan = LanesBefore(s.count - k);
    if (GroupFitsRow(s, k, 8)) {
      const I32x8 stored = Load(cells + k);
      const I32x8 pass = And(inSpan, LessThan(z, stored));
      if (LaneBits(pass) != 0) {
        Store(pixels + k, Select(pass, shade(u, v, mx, my, pass), Load(pixels + k)));
        Store(cells + k, Select(pass, z, stored));
      }
    } else {
      int* last = reinterpret_cast<int*>(pixels + k);
      const I32x8 stored = _mm256_maskload_epi32(cells + k, inSpan);
      const I32x8 pass = And(inSpan, LessThan(z, stored));
      if (LaneBits(pass) != 0) {
        _mm256_maskstore_epi32(last, pass, shade(u, v, mx, my, pass));
        _mm256_maskstore_epi32(cells + k, pass, z);
      }
    }
    z = Add(z, dz);
    u = Add(u, du);
    v = Add(v, dv);
    mx = Add(mx, dmx);
    my = Add(my, dmy);
  }
}

}  // namespace spot_lanes
#endif
