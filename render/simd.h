#pragma once
// Four 32-bit lanes of the build's baseline (SSE2, or what carries it off
// x86), for code outside the pixel loops; the pixel loops have their own
// lane sets (render/lanes4.h, lanes8.h), compiled in units of their own.
#include <cstdint>

#include "base/lane_intrinsics.h"

namespace simd {

using I32x4 = __m128i;

inline I32x4 Splat(int32_t v) { return _mm_set1_epi32(v); }
inline I32x4 Load(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline I32x4 Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(int32_t* p, I32x4 v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Lane additions and subtractions wrap, as WrapAdd32 and WrapSub32.
inline I32x4 Sub(I32x4 a, I32x4 b) { return _mm_sub_epi32(a, b); }
// The bits of `keep` not set in `drop` (~drop & keep).
inline I32x4 AndNot(I32x4 drop, I32x4 keep) { return _mm_andnot_si128(drop, keep); }
// Lane masks, all ones where true.
inline I32x4 LessThan(I32x4 a, I32x4 b) { return _mm_cmplt_epi32(a, b); }
inline I32x4 Equal(I32x4 a, I32x4 b) { return _mm_cmpeq_epi32(a, b); }
// One bit per lane of a mask; zero means no lane is set.
inline int LaneBits(I32x4 mask) { return _mm_movemask_ps(_mm_castsi128_ps(mask)); }

}  // namespace simd
