#pragma once
// Lane helpers of the grouped span forms, on top of the simd vocabulary:
// texel addresses and texel reads of 4 or 8 adjacent pixels, with the scalar
// rule's wrapping, and the rest of a span after its last whole group (see
// span_forms.h for how a span ends).
#include <cstdint>

#include "render/edge_walk.h"
#include "render/simd.h"
#include "render/texel_address.h"

// The longest span the textured and spot forms of kLanes lanes hand to the
// scalar loop: half a group. The lane ramps and lane-by-lane texel reads of a
// group cost more than a few texels looked up one by one, and a model of many
// small faces is mostly spans of one to three pixels. (The modulated form's
// scalar pixel, three products, measured slower that way.)
template <int kLanes>
constexpr int32_t kLongestScalarSpan = kLanes / 2;

// The span from offset k on: its first k pixels dropped, values advanced.
template <int N>
SpanSetup<N> SpanFrom(const SpanSetup<N>& s, int32_t k) {
  SpanSetup<N> rest = s;
  rest.left = s.left + k;
  rest.count = s.count - k;
  rest.value[0] = rest.left;
#pragma GCC unroll 8
  for (int i = 1; i < N; ++i) rest.value[i] = AdvanceFixed(s.value[i], s.step[i], k);
  return rest;
}

// The scalar TexelIndex of each lane.
inline simd::I32x4 TexelIndex4(simd::I32x4 u, simd::I32x4 v) {
  using namespace simd;
  const I32x4 row = ShiftLeft<9>(ShiftRightArith<kFrac24_8>(v));
  return And(Add(row, ShiftRightArith<kFrac24_8>(u)), Splat(static_cast<int32_t>(kTexelIndexMask)));
}

// Texels of the four lanes, read one by one (faster than a gather where
// there is one). Lanes whose pixel fails read too: the masked index keeps
// every read inside the image, and the caller's select drops them.
ORBIS_TARGET_SSE41 inline simd::I32x4 ReadTexels4(const Image32& image, simd::I32x4 index) {
  return simd::Lanes(static_cast<int32_t>(image.texels[_mm_cvtsi128_si32(index)]),
                     static_cast<int32_t>(image.texels[_mm_extract_epi32(index, 1)]),
                     static_cast<int32_t>(image.texels[_mm_extract_epi32(index, 2)]),
                     static_cast<int32_t>(image.texels[_mm_extract_epi32(index, 3)]));
}

#if ORBIS_HAVE_AVX2
ORBIS_TARGET_AVX2 inline simd::avx2::I32x8 TexelIndex8(simd::avx2::I32x8 u, simd::avx2::I32x8 v) {
  using namespace simd::avx2;
  const I32x8 row = ShiftLeft<9>(ShiftRightArith<kFrac24_8>(v));
  return And(Add(row, ShiftRightArith<kFrac24_8>(u)), Splat(static_cast<int32_t>(kTexelIndexMask)));
}

ORBIS_TARGET_AVX2 inline simd::avx2::I32x8 ReadTexels8(const Image32& image, simd::avx2::I32x8 index) {
  const __m128i low = _mm256_castsi256_si128(index);
  const __m128i high = _mm256_extracti128_si256(index, 1);
  return _mm256_inserti128_si256(_mm256_castsi128_si256(ReadTexels4(image, low)), ReadTexels4(image, high), 1);
}
#endif
