/*
 * Wraps AVX2 integer intrinsics as static functions, so that pixel code templated on a lane set,
 * such as ModulatedRule::Pixels, handles eight pixels a step. Comparisons yield lanes of all ones
 * or all zeros, the masks that Select and LaneBits take. A modulated group reads texels with
 * ReadTexels, packs its shifted colours with PackPixels and joins the two in MultiplyTexels.
 */
#pragma once
// Eight 32-bit lanes (AVX2): Lanes4's names on eight lanes (render/lanes4.h),
// compiled only into render/fill_avx2.cpp. Byte picks and the narrowings
// work within each 128-bit half, as the instructions do.
#include <cstdint>

#include "base/lane_intrinsics.h"
#include "scene/state.h"

struct Lanes8 {
  using I32 = __m256i;
  static constexpr int kCount = 8;
  static constexpr bool kGathers = true;

  static I32 Splat(int32_t v) { return _mm256_set1_epi32(v); }
  static I32 Zero() { return _mm256_setzero_si256(); }
  static I32 Load(const int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static I32 Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(int32_t* p, I32 v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static void Store(uint32_t* p, I32 v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static I32 SixteenBytes(const void* p) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(p)));
  }

  static I32 Add(I32 a, I32 b) { return _mm256_add_epi32(a, b); }
  static I32 Sub(I32 a, I32 b) { return _mm256_sub_epi32(a, b); }
  static I32 Or(I32 a, I32 b) { return _mm256_or_si256(a, b); }
  static I32 And(I32 a, I32 b) { return _mm256_and_si256(a, b); }
  static I32 AndNot(I32 drop, I32 keep) { return _mm256_andnot_si256(drop, keep); }
  static I32 MulLow(I32 a, I32 b) { return _mm256_mullo_epi32(a, b); }

  template <int kBits>
  static I32 ShiftRightArith(I32 v) {
    return _mm256_srai_epi32(v, kBits);
  }
  template <int kBits>
  static I32 ShiftRightLogical(I32 v) {
    return _mm256_srli_epi32(v, kBits);
  }
  template <int kBits>
  static I32 ShiftLeft(I32 v) {
    return _mm256_slli_epi32(v, kBits);
  }

  // Signed comparison; AVX2 has only greater-than, hence the swapped operands.
  static I32 LessThan(I32 a, I32 b) { return _mm256_cmpgt_epi32(b, a); }
  static I32 Equal(I32 a, I32 b) { return _mm256_cmpeq_epi32(a, b); }
  static I32 MinUnsigned(I32 a, I32 b) { return _mm256_min_epu32(a, b); }
  // The smaller of the two equals a exactly when a <= bound. A lane of -1 counts as 4294967295:
  // against bound 5 the minimum is 5, so it fails.
  static I32 AtMostUnsigned(I32 a, I32 bound) { return Equal(MinUnsigned(a, bound), a); }
  static I32 LaneIndices() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
  static int LaneBits(I32 mask) { return _mm256_movemask_ps(_mm256_castsi256_ps(mask)); }
  static int32_t FirstLane(I32 v) { return _mm256_cvtsi256_si32(v); }
  static int32_t LastLane(I32 v) { return _mm256_extract_epi32(v, 7); }
  // The blend looks at the top bit of each mask byte, so a mask must be uniform across its lane.
  static I32 Select(I32 mask, I32 yes, I32 no) { return _mm256_blendv_epi8(no, yes, mask); }
  static I32 PickBytes(I32 bytes, I32 picks) { return _mm256_shuffle_epi8(bytes, picks); }

  // Loads all eight texels from row whatever the columns, so all eight must be readable; only a
  // column's low three bits count.
  static I32 PickTexels(const uint32_t* row, I32 column) { return _mm256_permutevar8x32_epi32(Load(row), column); }

  // (Four by four, spelled here rather than through Lanes4, whose inline
  // code must come only from the four-lane unit.)
  static I32 ReadTexels(const Image32& image, I32 index) {
    const __m128i low = _mm256_castsi256_si128(index);
    const __m128i high = _mm256_extracti128_si256(index, 1);
    const auto four = [&image](__m128i i) {
      return _mm_setr_epi32(static_cast<int32_t>(image.texels[_mm_cvtsi128_si32(i)]),
                            static_cast<int32_t>(image.texels[_mm_extract_epi32(i, 1)]),
                            static_cast<int32_t>(image.texels[_mm_extract_epi32(i, 2)]),
                            static_cast<int32_t>(image.texels[_mm_extract_epi32(i, 3)]));
    };
    return _mm256_inserti128_si256(_mm256_castsi128_si256(four(low)), four(high), 1);
  }

  // The 4-byte words at byte offsets `offset` from `bytes` where `active` is
  // set, 0 elsewhere.
  static I32 GatherWords(const void* bytes, I32 offset, I32 active) {
    // Scale 1 makes the offsets bytes. Lanes whose active sign bit is clear touch no memory and
    // keep the zero source.
    return _mm256_mask_i32gather_epi32(Zero(), static_cast<const int*>(bytes), offset, active, 1);
  }

  // Bytes widen to 16 bits so that products fit: 255 x 255 = 65025, shifted down to 254. The pack
  // undoes the unpacks' split within each half, which restores pixel order.
  static I32 MultiplyTexels(I32 s, I32 t) {
    const I32 zero = Zero();
    const I32 low = _mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(t, zero));
    const I32 high = _mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(t, zero));
    return _mm256_packus_epi16(_mm256_srli_epi16(low, 8), _mm256_srli_epi16(high, 8));
  }

  // Pixels 0..3 come out of the low half and 4..7 of the high half, in order.
  static I32 PackPixels(I32 blue, I32 green, I32 red, I32 fourth) {
    // Both narrowings saturate: a lane of 300 ends as 255, one of -5 as 0. Each half then holds
    // four blues, four greens, four reds and four fourths, so bytes 0, 4, 8, 12 make up its first
    // pixel, blue lowest.
    const I32 planar = _mm256_packus_epi16(_mm256_packs_epi32(blue, green), _mm256_packs_epi32(red, fourth));
    const I32 interleave = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,  //
                                            0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    return _mm256_shuffle_epi8(planar, interleave);
  }
};
