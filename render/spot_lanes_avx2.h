#pragma once
// Eight pixels at a time for the spans of render modes 3, 6 and 7, compiled
// for AVX2 and called only where CpuHasAvx2() holds. Every lane holds the
// values the scalar rule gives its pixel: lane k starts at q + k x d and all
// lanes add 8 x d per group, wrapping as the scalar sums do. Every gather
// index is reduced to the image first, so no read leaves an image, whatever
// the interpolated values are.
#include <immintrin.h>

#include <cstdint>

#include "render/bump_spot_triangle.h"
#include "render/cpu_features.h"
#include "render/spot_fill.h"


namespace avx2 {

using I32x8 = __m256i;

ORBIS_TARGET_AVX2 inline I32x8 Splat(int32_t v) { return _mm256_set1_epi32(v); }
ORBIS_TARGET_AVX2 inline I32x8 LaneNumbers() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
ORBIS_TARGET_AVX2 inline I32x8 Ramp(int32_t q, int32_t d) {
  return _mm256_add_epi32(Splat(q), _mm256_mullo_epi32(Splat(d), LaneNumbers()));
}
ORBIS_TARGET_AVX2 inline I32x8 Floor(I32x8 q) { return _mm256_srai_epi32(q, kFrac24_8); }

// row x 512 + column, reduced to the 262,144 texels of an image.
ORBIS_TARGET_AVX2 inline I32x8 WrappedTexelIndex(I32x8 column, I32x8 row) {
  return _mm256_and_si256(_mm256_add_epi32(_mm256_slli_epi32(row, 9), column),
                          Splat(static_cast<int32_t>(kMapTexels - 1)));
}

// Texels at `index` where `active` is set, 0 elsewhere.
ORBIS_TARGET_AVX2 inline I32x8 GatherTexels(const Image32& image, I32x8 index, I32x8 active) {
  return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(image.texels), index,
                                     active, 4);
}

// The four bytes of eight texel pairs multiplied in 16-bit lanes, each (s x t) >> 8.
ORBIS_TARGET_AVX2 inline I32x8 MultiplyTexels(I32x8 s, I32x8 t) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i low = _mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(t, zero));
  const __m256i high = _mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(t, zero));
  return _mm256_packus_epi16(_mm256_srli_epi16(low, 8), _mm256_srli_epi16(high, 8));
}

// BumpSpotTexel for eight pixels. One 4-byte read at c - 1 brings both
// horizontal neighbours (its bytes 0 and 2); the vertical ones come from two
// more reads. A read starting within 3 bytes of the image's end would run
// past it, and the one at c - 1 would miss the wrap to byte 0: those rare
// lanes (the last texels of the noise) are read clamped and then redone by
// the scalar lookup.
ORBIS_TARGET_AVX2 inline I32x8 BumpSpotTexels(I32x8 u, I32x8 v, I32x8 mx, I32x8 my, I32x8 active, const Image8& noise,
                                       const Image32& spotMap) {
  const I32x8 centre = _mm256_add_epi32(_mm256_slli_epi32(Floor(v), 9), Floor(u));
  const I32x8 wrap = Splat(static_cast<int32_t>(kMapTexels - 1));
  const I32x8 left = _mm256_and_si256(_mm256_sub_epi32(centre, Splat(1)), wrap);
  const I32x8 above = _mm256_and_si256(_mm256_sub_epi32(centre, Splat(kMapSize)), wrap);
  const I32x8 below = _mm256_and_si256(_mm256_add_epi32(centre, Splat(kMapSize)), wrap);
  const I32x8 lastStart = Splat(kMapTexels - 4);
  const I32x8 nearEnd = _mm256_or_si256(
      _mm256_cmpgt_epi32(left, lastStart),
      _mm256_or_si256(_mm256_cmpgt_epi32(above, lastStart), _mm256_cmpgt_epi32(below, lastStart)));

  const int* bytes = reinterpret_cast<const int*>(noise.texels);
  const I32x8 zero = _mm256_setzero_si256();
  const I32x8 row = _mm256_mask_i32gather_epi32(zero, bytes, _mm256_min_epu32(left, lastStart), active, 1);
  const I32x8 up = _mm256_mask_i32gather_epi32(zero, bytes, _mm256_min_epu32(above, lastStart), active, 1);
  const I32x8 down = _mm256_mask_i32gather_epi32(zero, bytes, _mm256_min_epu32(below, lastStart), active, 1);
  const I32x8 byte = Splat(0xFF);
  const I32x8 gx = _mm256_sub_epi32(_mm256_and_si256(row, byte), _mm256_and_si256(_mm256_srli_epi32(row, 16), byte));
  const I32x8 gy = _mm256_sub_epi32(_mm256_and_si256(up, byte), _mm256_and_si256(down, byte));

  const I32x8 column = _mm256_add_epi32(gx, Floor(mx));
  const I32x8 mapRow = _mm256_add_epi32(gy, Floor(my));
  // Inside the map when no bit above the ninth is set in either; a negative
  // mx or my is black whatever the slope adds.
  const I32x8 either = _mm256_or_si256(column, mapRow);
  const I32x8 inside = _mm256_cmpeq_epi32(_mm256_and_si256(either, Splat(~(kMapSize - 1))), zero);
  const I32x8 negative = _mm256_cmpgt_epi32(zero, _mm256_or_si256(mx, my));
  const I32x8 lit = _mm256_andnot_si256(negative, _mm256_and_si256(inside, active));
  I32x8 texels = _mm256_mask_i32gather_epi32(zero, reinterpret_cast<const int*>(spotMap.texels),
                                             _mm256_add_epi32(_mm256_slli_epi32(mapRow, 9), column), lit, 4);

  const int redo = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(nearEnd, active)));
  if (redo != 0) {
    alignas(32) int32_t lu[8], lv[8], lmx[8], lmy[8], out[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lu), u);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lv), v);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lmx), mx);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lmy), my);
    _mm256_store_si256(reinterpret_cast<__m256i*>(out), texels);
    for (int k = 0; k < 8; ++k)
      if ((redo >> k) & 1) out[k] = static_cast<int32_t>(BumpSpotTexel(lu[k], lv[k], lmx[k], lmy[k], noise, spotMap));
    texels = _mm256_load_si256(reinterpret_cast<const __m256i*>(out));
  }
  return texels;
}

// The pixel loop shared by the three spans: depth test and writes for eight
// pixels at a time, the tail masked. `shade(u, v, mx, my, pass)` gives the
// colours of the lanes in `pass`; a group where no pixel passes reads no texel.
template <class Shade>
ORBIS_TARGET_AVX2 inline void FillSpotSpan(const SpotSpan& s, ColorBuffer& color, DepthBuffer& depth, const Shade& shade) {
  const int32_t first = s.row * kScreenWidth + s.left;
  int32_t* cells = depth.cells + first;
  int* pixels = reinterpret_cast<int*>(color.pixels + first);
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
  const I32x8 lanes = LaneNumbers();
  for (int32_t k = 0; k < s.count; k += 8) {
    const I32x8 inSpan = _mm256_cmpgt_epi32(Splat(s.count - k), lanes);
    if (first + k + 8 <= kScreenPixels) {
      // The whole group lies inside the buffers: read it all and write back
      // the old values where no pixel is drawn (nothing else uses the buffers
      // meanwhile), which is cheaper than masked moves.
      const I32x8 stored = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + k));
      const I32x8 pass = _mm256_and_si256(inSpan, _mm256_cmpgt_epi32(stored, z));
      if (!_mm256_testz_si256(pass, pass)) {
        const I32x8 old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + k));
        const I32x8 shaded = shade(u, v, mx, my, pass);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + k), _mm256_blendv_epi8(old, shaded, pass));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cells + k), _mm256_blendv_epi8(stored, z, pass));
      }
    } else {
      const I32x8 stored = _mm256_maskload_epi32(cells + k, inSpan);
      const I32x8 pass = _mm256_and_si256(inSpan, _mm256_cmpgt_epi32(stored, z));
      if (!_mm256_testz_si256(pass, pass)) {
        _mm256_maskstore_epi32(pixels + k, pass, shade(u, v, mx, my, pass));
        _mm256_maskstore_epi32(cells + k, pass, z);
      }
    }
    z = _mm256_add_epi32(z, dz);
    u = _mm256_add_epi32(u, du);
    v = _mm256_add_epi32(v, dv);
    mx = _mm256_add_epi32(mx, dmx);
    my = _mm256_add_epi32(my, dmy);
  }
}

}  // namespace avx2
