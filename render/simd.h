#pragma once
// A thin vocabulary over SSE2/SSE4.1 so span loops read as arithmetic (on
// ARM the same intrinsics are NEON, base/lane_intrinsics.h).
// Helpers that need more than the SSE2 baseline carry ORBIS_TARGET_SSE41
// (or _AVX2) and are used only inside functions that carry it too.
//
// I32x4 is four signed 32-bit lanes. Lane additions wrap modulo 2^32, which
// is exactly what WrapAdd32 does for the scalar rule, so a lane that starts
// at q + k*d and adds 4*d per group holds the scalar value of every pixel.
// Loads and stores are unaligned: a span may start at any column.
#include <cstdint>

#include "base/cpu_features.h"
#include "base/lane_intrinsics.h"

namespace simd {

using I32x4 = __m128i;
// The four-lane form as a type, for records that hold lanes of either width.
struct FourLanes {
  using I32 = I32x4;
  static constexpr int kCount = 4;
};

inline I32x4 Splat(int32_t v) { return _mm_set1_epi32(v); }
inline I32x4 Lanes(int32_t a, int32_t b, int32_t c, int32_t d) { return _mm_setr_epi32(a, b, c, d); }
inline I32x4 Zero() { return _mm_setzero_si128(); }

inline I32x4 Load(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline I32x4 Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(int32_t* p, I32x4 v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline void Store(uint32_t* p, I32x4 v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

inline I32x4 Add(I32x4 a, I32x4 b) { return _mm_add_epi32(a, b); }
inline I32x4 Sub(I32x4 a, I32x4 b) { return _mm_sub_epi32(a, b); }
inline I32x4 Or(I32x4 a, I32x4 b) { return _mm_or_si128(a, b); }
inline I32x4 And(I32x4 a, I32x4 b) { return _mm_and_si128(a, b); }
// The bits of `keep` not set in `drop` (~drop & keep).
inline I32x4 AndNot(I32x4 drop, I32x4 keep) { return _mm_andnot_si128(drop, keep); }
// Wrapping lane product (the low 32 bits), as WrapMul32.
ORBIS_TARGET_SSE41 inline I32x4 MulLow(I32x4 a, I32x4 b) { return _mm_mullo_epi32(a, b); }

// Arithmetic shift: 24.8 to its integer part, floor for negative values.
template <int kBits>
inline I32x4 ShiftRightArith(I32x4 v) {
  return _mm_srai_epi32(v, kBits);
}

template <int kBits>
inline I32x4 ShiftRightLogical(I32x4 v) {
  return _mm_srli_epi32(v, kBits);
}

template <int kBits>
inline I32x4 ShiftLeft(I32x4 v) {
  return _mm_slli_epi32(v, kBits);
}

// Lane masks (all ones where true): a < b signed, a == b, and a <= bound
// read as unsigned (so a negative offset counts as far out, not below).
inline I32x4 LessThan(I32x4 a, I32x4 b) { return _mm_cmplt_epi32(a, b); }
inline I32x4 Equal(I32x4 a, I32x4 b) { return _mm_cmpeq_epi32(a, b); }
ORBIS_TARGET_SSE41 inline I32x4 AtMostUnsigned(I32x4 a, I32x4 bound) { return Equal(_mm_min_epu32(a, bound), a); }
// Lanes 0..3 whose index is below n (all for n >= 4, none for n <= 0).
inline I32x4 LanesBefore(int32_t n) { return LessThan(Lanes(0, 1, 2, 3), Splat(n)); }
// One bit per lane of a mask; zero means no lane is set.
inline int LaneBits(I32x4 mask) { return _mm_movemask_ps(_mm_castsi128_ps(mask)); }
inline bool AllLanes(I32x4 mask) { return LaneBits(mask) == 0xF; }
inline int32_t FirstLane(I32x4 v) { return _mm_cvtsi128_si32(v); }
ORBIS_TARGET_SSE41 inline int32_t LastLane(I32x4 v) { return _mm_extract_epi32(v, 3); }
// Where mask is set take `yes`, elsewhere `no`.
ORBIS_TARGET_SSE41 inline I32x4 Select(I32x4 mask, I32x4 yes, I32x4 no) { return _mm_blendv_epi8(no, yes, mask); }
// Byte i of the result is byte picks[i] of `bytes` (0 where bit 7 of the pick is set).
ORBIS_TARGET_SSE41 inline I32x4 PickBytes(I32x4 bytes, I32x4 picks) { return _mm_shuffle_epi8(bytes, picks); }

// {q, q + d, q + 2d, q + 3d}, each sum wrapping as the scalar stepping does.
ORBIS_TARGET_SSE41 inline I32x4 Ramp(int32_t q, int32_t d) {
  return Add(Splat(q), MulLow(Splat(d), Lanes(0, 1, 2, 3)));
}

// MultiplyTexels lane by lane: the bytes widened to 16-bit lanes, exact
// products (at most 255 x 255), >> 8, narrowed back to bytes.
inline I32x4 MultiplyTexels(I32x4 s, I32x4 t) {
  const I32x4 zero = Zero();
  const I32x4 low = _mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(t, zero));
  const I32x4 high = _mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(t, zero));
  return _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
}

// Four pixels from three channel vectors of whole numbers (blue, green,
// red) and a constant fourth byte: each channel is clamped to 0..255 by
// the two saturating narrowings (32 -> 16 signed, 16 -> 8 unsigned), then
// the bytes are interleaved into blue, green, red, fourth per pixel.
ORBIS_TARGET_SSE41 inline I32x4 PackPixels(I32x4 blue, I32x4 green, I32x4 red, I32x4 fourth) {
  const __m128i blueGreen = _mm_packs_epi32(blue, green);
  const __m128i redFourth = _mm_packs_epi32(red, fourth);
  const __m128i planar = _mm_packus_epi16(blueGreen, redFourth);  // b0..b3 g0..g3 r0..r3 a0..a3
  const __m128i interleave = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  return _mm_shuffle_epi8(planar, interleave);
}

#if ORBIS_HAVE_AVX2
// The same vocabulary on eight lanes, name for name. Callers carry
// ORBIS_TARGET_AVX2.
namespace avx2 {

using I32x8 = __m256i;
struct EightLanes {
  using I32 = I32x8;
  static constexpr int kCount = 8;
};

ORBIS_TARGET_AVX2 inline I32x8 Splat(int32_t v) { return _mm256_set1_epi32(v); }
ORBIS_TARGET_AVX2 inline I32x8 Zero() { return _mm256_setzero_si256(); }

ORBIS_TARGET_AVX2 inline I32x8 Load(const int32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
ORBIS_TARGET_AVX2 inline I32x8 Load(const uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
ORBIS_TARGET_AVX2 inline void Store(int32_t* p, I32x8 v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
ORBIS_TARGET_AVX2 inline void Store(uint32_t* p, I32x8 v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

ORBIS_TARGET_AVX2 inline I32x8 Add(I32x8 a, I32x8 b) { return _mm256_add_epi32(a, b); }
ORBIS_TARGET_AVX2 inline I32x8 Sub(I32x8 a, I32x8 b) { return _mm256_sub_epi32(a, b); }
ORBIS_TARGET_AVX2 inline I32x8 Or(I32x8 a, I32x8 b) { return _mm256_or_si256(a, b); }
ORBIS_TARGET_AVX2 inline I32x8 And(I32x8 a, I32x8 b) { return _mm256_and_si256(a, b); }
ORBIS_TARGET_AVX2 inline I32x8 AndNot(I32x8 drop, I32x8 keep) { return _mm256_andnot_si256(drop, keep); }
ORBIS_TARGET_AVX2 inline I32x8 MulLow(I32x8 a, I32x8 b) { return _mm256_mullo_epi32(a, b); }

template <int kBits>
ORBIS_TARGET_AVX2 inline I32x8 ShiftRightArith(I32x8 v) {
  return _mm256_srai_epi32(v, kBits);
}

template <int kBits>
ORBIS_TARGET_AVX2 inline I32x8 ShiftRightLogical(I32x8 v) {
  return _mm256_srli_epi32(v, kBits);
}

template <int kBits>
ORBIS_TARGET_AVX2 inline I32x8 ShiftLeft(I32x8 v) {
  return _mm256_slli_epi32(v, kBits);
}

ORBIS_TARGET_AVX2 inline I32x8 LessThan(I32x8 a, I32x8 b) { return _mm256_cmpgt_epi32(b, a); }
ORBIS_TARGET_AVX2 inline I32x8 Equal(I32x8 a, I32x8 b) { return _mm256_cmpeq_epi32(a, b); }
ORBIS_TARGET_AVX2 inline I32x8 AtMostUnsigned(I32x8 a, I32x8 bound) { return Equal(_mm256_min_epu32(a, bound), a); }
ORBIS_TARGET_AVX2 inline I32x8 LanesBefore(int32_t n) {
  return LessThan(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), Splat(n));
}
ORBIS_TARGET_AVX2 inline int LaneBits(I32x8 mask) { return _mm256_movemask_ps(_mm256_castsi256_ps(mask)); }
ORBIS_TARGET_AVX2 inline bool AllLanes(I32x8 mask) { return LaneBits(mask) == 0xFF; }
ORBIS_TARGET_AVX2 inline int32_t FirstLane(I32x8 v) { return _mm256_cvtsi256_si32(v); }
ORBIS_TARGET_AVX2 inline int32_t LastLane(I32x8 v) { return _mm256_extract_epi32(v, 7); }
ORBIS_TARGET_AVX2 inline I32x8 Select(I32x8 mask, I32x8 yes, I32x8 no) { return _mm256_blendv_epi8(no, yes, mask); }
// Within each 128-bit half, as simd::PickBytes.
ORBIS_TARGET_AVX2 inline I32x8 PickBytes(I32x8 bytes, I32x8 picks) { return _mm256_shuffle_epi8(bytes, picks); }

// {q, q + d, ..., q + 7d}, wrapping.
ORBIS_TARGET_AVX2 inline I32x8 Ramp(int32_t q, int32_t d) {
  return Add(Splat(q), MulLow(Splat(d), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
}

ORBIS_TARGET_AVX2 inline I32x8 MultiplyTexels(I32x8 s, I32x8 t) {
  const I32x8 zero = Zero();
  const I32x8 low = _mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(t, zero));
  const I32x8 high = _mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(t, zero));
  return _mm256_packus_epi16(_mm256_srli_epi16(low, 8), _mm256_srli_epi16(high, 8));
}

// As simd::PackPixels; the narrowings work per 128-bit half, so pixels 0..3
// come out of the low half and 4..7 of the high half, in order.
ORBIS_TARGET_AVX2 inline I32x8 PackPixels(I32x8 blue, I32x8 green, I32x8 red, I32x8 fourth) {
  const __m256i planar = _mm256_packus_epi16(_mm256_packs_epi32(blue, green), _mm256_packs_epi32(red, fourth));
  const __m256i interleave = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,  //
                                              0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  return _mm256_shuffle_epi8(planar, interleave);
}

}  // namespace avx2
#endif

}  // namespace simd
