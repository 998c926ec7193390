#pragma once
// Four 32-bit lanes: the lane set of the four-lane pixel loops. On x86 it is
// SSE4.1 and compiled only into render/fill_sse41.cpp; WebAssembly SIMD and
// ARM NEON (through SIMDe, base/lane_intrinsics.h) carry it for the whole
// program. Lanes8 (render/lanes8.h) has the same names on eight lanes, so a
// pixel loop written over a lane set L serves both.
//
// Lane additions wrap modulo 2^32, exactly as WrapAdd32 does for the scalar
// rule, so a lane that starts at q + k*d and adds kCount*d per group holds
// the scalar value of every pixel. Loads and stores are unaligned: a span
// may start at any column.
#include <cstdint>

#include "base/lane_intrinsics.h"
#include "scene/state.h"

struct Lanes4 {
  using I32 = __m128i;
  static constexpr int kCount = 4;
  // Texel reads of a group are lane by lane (faster than a gather where
  // there is one).
  static constexpr bool kGathers = false;

  static I32 Splat(int32_t v) { return _mm_set1_epi32(v); }
  static I32 Zero() { return _mm_setzero_si128(); }
  static I32 Load(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static I32 Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(int32_t* p, I32 v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static void Store(uint32_t* p, I32 v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  // 16 bytes from p (in every 128-bit half of the set: here the one).
  static I32 SixteenBytes(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

  static I32 Add(I32 a, I32 b) { return _mm_add_epi32(a, b); }
  static I32 Sub(I32 a, I32 b) { return _mm_sub_epi32(a, b); }
  static I32 Or(I32 a, I32 b) { return _mm_or_si128(a, b); }
  static I32 And(I32 a, I32 b) { return _mm_and_si128(a, b); }
  // The bits of `keep` not set in `drop` (~drop & keep).
  static I32 AndNot(I32 drop, I32 keep) { return _mm_andnot_si128(drop, keep); }
  // Wrapping lane product (the low 32 bits), as WrapMul32.
  static I32 MulLow(I32 a, I32 b) { return _mm_mullo_epi32(a, b); }

  // Arithmetic shift: 24.8 to its integer part, floor for negative values.
  template <int kBits>
  static I32 ShiftRightArith(I32 v) {
    return _mm_srai_epi32(v, kBits);
  }
  template <int kBits>
  static I32 ShiftRightLogical(I32 v) {
    return _mm_srli_epi32(v, kBits);
  }
  template <int kBits>
  static I32 ShiftLeft(I32 v) {
    return _mm_slli_epi32(v, kBits);
  }

  // Lane masks (all ones where true): a < b signed, a == b, and a <= bound
  // read as unsigned (so a negative offset counts as far out, not below).
  static I32 LessThan(I32 a, I32 b) { return _mm_cmplt_epi32(a, b); }
  static I32 Equal(I32 a, I32 b) { return _mm_cmpeq_epi32(a, b); }
  static I32 AtMostUnsigned(I32 a, I32 bound) { return Equal(_mm_min_epu32(a, bound), a); }
  // {0, 1, 2, 3}.
  static I32 LaneIndices() { return _mm_setr_epi32(0, 1, 2, 3); }
  // One bit per lane of a mask; zero means no lane is set.
  static int LaneBits(I32 mask) { return _mm_movemask_ps(_mm_castsi128_ps(mask)); }
  static int32_t FirstLane(I32 v) { return _mm_cvtsi128_si32(v); }
  static int32_t LastLane(I32 v) { return _mm_extract_epi32(v, 3); }
  // Where mask is set take `yes`, elsewhere `no`.
  static I32 Select(I32 mask, I32 yes, I32 no) { return _mm_blendv_epi8(no, yes, mask); }
  // Byte i of the result is byte picks[i] of `bytes` (0 where bit 7 of the pick is set).
  static I32 PickBytes(I32 bytes, I32 picks) { return _mm_shuffle_epi8(bytes, picks); }

  // row[column] of each lane, for columns 0..3.
  static I32 PickTexels(const uint32_t* row, I32 column) {
    return PickBytes(Load(row), Add(MulLow(column, Splat(0x04040404)), Splat(0x03020100)));
  }

  // Texels of the four lanes, read one by one. Every index must lie in the image.
  static I32 ReadTexels(const Image32& image, I32 index) {
    return _mm_setr_epi32(static_cast<int32_t>(image.texels[_mm_cvtsi128_si32(index)]),
                          static_cast<int32_t>(image.texels[_mm_extract_epi32(index, 1)]),
                          static_cast<int32_t>(image.texels[_mm_extract_epi32(index, 2)]),
                          static_cast<int32_t>(image.texels[_mm_extract_epi32(index, 3)]));
  }

  // MultiplyTexels lane by lane: the bytes widened to 16-bit lanes, exact
  // products (at most 255 x 255), >> 8, narrowed back to bytes.
  static I32 MultiplyTexels(I32 s, I32 t) {
    const I32 zero = Zero();
    const I32 low = _mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(t, zero));
    const I32 high = _mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(t, zero));
    return _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
  }

  // Four pixels from three channel vectors of whole numbers (blue, green,
  // red) and a constant fourth byte: each channel is clamped to 0..255 by
  // the two saturating narrowings (32 -> 16 signed, 16 -> 8 unsigned), then
  // the bytes are interleaved into blue, green, red, fourth per pixel.
  static I32 PackPixels(I32 blue, I32 green, I32 red, I32 fourth) {
    const I32 planar = _mm_packus_epi16(_mm_packs_epi32(blue, green), _mm_packs_epi32(red, fourth));
    return _mm_shuffle_epi8(planar, _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
  }
};
