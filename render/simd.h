#pragma once
// Four 32-bit lanes of the build's baseline (SSE2, or what carries it off
// x86), for code outside the pixel loops; the pixel loops have their own
// lane sets (render/lanes4.h, lanes8.h), compiled in units of their own.
#include <cstdint>

#include "base/lane_intrinsics.h"

namespace simd {

using I32x4 = __m128i;

inline I32x4 Splat(int32_t v) { return _mm_set1_epi32(v); }
inline void Store(int32_t* p, I32x4 v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

}  // namespace simd
