#pragma once
// Lane helpers of the textured span forms, on top of the simd vocabulary:
// texel addresses of 4 or 8 adjacent pixels, with the scalar rule's wrapping.
#include <cstdint>

#include "render/simd.h"
#include "render/texel_address.h"

// The scalar TexelIndex of each lane.
inline simd::I32x4 TexelIndex4(simd::I32x4 u, simd::I32x4 v) {
  using namespace simd;
  const I32x4 row = ShiftLeft<9>(ShiftRightArith<kFrac24_8>(v));
  return And(Add(row, ShiftRightArith<kFrac24_8>(u)), Splat(static_cast<int32_t>(kTexelIndexMask)));
}

// Texels of the four lanes, read one by one. Lanes whose pixel fails read
// too: the masked index keeps every read inside the image.
inline simd::I32x4 ReadTexels4(const Image32& image, simd::I32x4 index) {
  return simd::Lanes(static_cast<int32_t>(image.texels[_mm_cvtsi128_si32(index)]),
                     static_cast<int32_t>(image.texels[_mm_extract_epi32(index, 1)]),
                     static_cast<int32_t>(image.texels[_mm_extract_epi32(index, 2)]),
                     static_cast<int32_t>(image.texels[_mm_extract_epi32(index, 3)]));
}

#if ORBIS_HAVE_AVX2
ORBIS_TARGET_AVX2 inline simd::avx2::I32x8 TexelIndex8(simd::avx2::I32x8 u, simd::avx2::I32x8 v) {
  const __m256i row = _mm256_slli_epi32(_mm256_srai_epi32(v, kFrac24_8), 9);
  const __m256i index = _mm256_add_epi32(row, _mm256_srai_epi32(u, kFrac24_8));
  return _mm256_and_si256(index, _mm256_set1_epi32(static_cast<int32_t>(kTexelIndexMask)));
}

// Texels of the lanes set in `mask`, the others from `others`: masked-off
// lanes read nothing.
ORBIS_TARGET_AVX2 inline simd::avx2::I32x8 GatherTexels8(const Image32& image, simd::avx2::I32x8 index,
                                                         simd::avx2::I32x8 mask, simd::avx2::I32x8 others) {
  return _mm256_mask_i32gather_epi32(others, reinterpret_cast<const int*>(image.texels), index, mask, 4);
}

// Lanes 0..7 that lie before `count`.
ORBIS_TARGET_AVX2 inline simd::avx2::I32x8 LanesBefore8(int32_t count) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}
#endif
