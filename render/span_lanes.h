#pragma once
// Lane helpers of the textured span forms, on top of the simd vocabulary:
// texel addresses and texel reads of 4 or 8 adjacent pixels, with the scalar
// rule's wrapping, and the lane masks of a span's last, partial group.
//
// A span's last group may hold fewer pixels than lanes. It still loads and
// stores a whole group: the lanes past the span's end are masked off the
// depth test and store back exactly what they loaded, so the pixels there
// (another span's of the same row) keep their values. (Masked stores would
// do the same, but cost several times a plain store on some processors.)
// Only where a whole group would reach past the end of the row do the last
// pixels go one by one: the next row may belong to another worker, which
// could write it between that load and store.
#include <cstdint>

#include "render/edge_walk.h"
#include "render/simd.h"
#include "render/texel_address.h"

// Every span of one face after steps 1 to 7, in row order; returns how many
// there are (at most one per screen row). The rows of a face never share a
// pixel, so filling its spans after the walk rather than during it changes
// nothing, and it lets the first and last cache lines of each span be
// fetched while the rest are set up.
template <int N, class Rule>
int SetUpFaceSpans(const SetupVertex<N> corner[3], RowBand band, const ColorBuffer& color, const DepthBuffer& depth,
                   SpanSetup<N> spans[kScreenHeight]) {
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

// The span from offset k on: its first k pixels dropped, values advanced.
template <int N>
SpanSetup<N> SpanFrom(const SpanSetup<N>& s, int32_t k) {
  SpanSetup<N> rest = s;
  rest.left = s.left + k;
  rest.count = s.count - k;
  rest.value[0] = rest.left;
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

// Lanes 0..3 that lie before `count`.
inline simd::I32x4 LanesBefore4(int32_t count) { return simd::LessThan(simd::Lanes(0, 1, 2, 3), simd::Splat(count)); }

#if ORBIS_HAVE_AVX2
ORBIS_TARGET_AVX2 inline simd::avx2::I32x8 TexelIndex8(simd::avx2::I32x8 u, simd::avx2::I32x8 v) {
  const __m256i row = _mm256_slli_epi32(_mm256_srai_epi32(v, kFrac24_8), 9);
  const __m256i index = _mm256_add_epi32(row, _mm256_srai_epi32(u, kFrac24_8));
  return _mm256_and_si256(index, _mm256_set1_epi32(static_cast<int32_t>(kTexelIndexMask)));
}

ORBIS_TARGET_AVX2 inline simd::avx2::I32x8 ReadTexels8(const Image32& image, simd::avx2::I32x8 index) {
  const __m128i low = _mm256_castsi256_si128(index);
  const __m128i high = _mm256_extracti128_si256(index, 1);
  return _mm256_inserti128_si256(_mm256_castsi128_si256(ReadTexels4(image, low)), ReadTexels4(image, high), 1);
}

// Lanes 0..7 that lie before `count`.
ORBIS_TARGET_AVX2 inline simd::avx2::I32x8 LanesBefore8(int32_t count) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}
#endif
