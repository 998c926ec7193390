#pragma once
// The per-pixel slope of a span, trunc((right - left) / width), by one
// multiplication with the width's reciprocal instead of an integer division
// per quantity: the spans of a frame need tens of thousands of them, and the
// reciprocal is shared by every quantity of one span.
//
// Why it is exact: the 32-bit difference n and the 16-bit width w are exact
// doubles; n x RN(1/w) is off the true n / w by less than 2^-21 (|n / w| <
// 2^31, two roundings of 2^-53 relative). A quotient that is not whole lies
// at least 1/|w| >= 2^-15 from the whole numbers on either side, so a push of
// 2^-17 away from zero, rounded once more (at most 2^-22), can only lift an
// exact quotient that came out a hair short back to its whole value and never
// carries any other past one. Truncation then gives the integer quotient for
// every n and every nonzero w. A zero width gives 0 and INT32_MIN / -1 gives
// INT32_MIN, as the integer division that cannot trap does.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cmath>
#include <cstdint>

#include "base/numeric.h"

namespace span_slope_detail {

// Reciprocals of the widths of on-screen spans, rounded to nearest as the
// run-time division would round them; a table saves the division's latency
// at the head of every span.
constexpr int kTabledWidths = 1024;
struct ReciprocalTable {
  double of[kTabledWidths];
  constexpr ReciprocalTable() : of() {
    for (int w = 1; w < kTabledWidths; ++w) of[w] = 1.0 / w;
  }
};
inline constexpr ReciprocalTable kReciprocals{};

}  // namespace span_slope_detail

inline double ReciprocalOfWidth(int16_t width) {
  using namespace span_slope_detail;
  return width > 0 && width < kTabledWidths ? kReciprocals.of[width] : 1.0 / static_cast<double>(width);
}

inline int32_t ReciprocalSpanSlope(int32_t left, int32_t right, int16_t width) {
  if (width == 0) return 0;
  const double quotient = static_cast<double>(WrapSub32(right, left)) * ReciprocalOfWidth(width);
  // The truncating conversion gives INT32_MIN for 2^31 and more: only INT32_MIN / -1 gets there.
#if defined(__SSE2__)
  // The push takes the quotient's sign by a lane OR (std::copysign compiles
  // to a round trip through memory on 32-bit x86, a stall per quantity).
  const __m128d q = _mm_set_sd(quotient);
  const __m128d push = _mm_or_pd(_mm_and_pd(q, _mm_set_sd(-0.0)), _mm_set_sd(0x1p-17));
  return TruncateToInt32(_mm_cvtsd_f64(_mm_add_sd(q, push)));
#else
  return TruncateToInt32(quotient + std::copysign(0x1p-17, quotient));
#endif
}

// The x86 conversions' rule for four lanes: to nearest even from floats, by
// truncation from doubles, INT32_MIN where the integer is out of range or
// the value NaN. WebAssembly's SSE header spells those conversions out lane
// by lane through the library's lrint; its own conversions saturate, so the
// lanes out of range are set afterwards.
#if defined(__EMSCRIPTEN__) && defined(__wasm_simd128__)
#include <wasm_simd128.h>

inline __m128i RoundLanesToInt32(__m128 v) {
  const v128_t nearest = wasm_f32x4_nearest(v);
  const v128_t inRange = wasm_v128_and(wasm_f32x4_ge(nearest, wasm_f32x4_splat(-2147483648.0f)),
                                       wasm_f32x4_lt(nearest, wasm_f32x4_splat(2147483648.0f)));
  return wasm_v128_bitselect(wasm_i32x4_trunc_sat_f32x4(nearest), wasm_i32x4_splat(INT32_MIN), inRange);
}

// Two doubles into the two low lanes, zeros above (as _mm_cvttpd_epi32).
inline __m128i TruncateLanesToInt32(__m128d v) {
  const v128_t inRange = wasm_v128_and(wasm_f64x2_gt(v, wasm_f64x2_splat(-2147483649.0)),
                                       wasm_f64x2_lt(v, wasm_f64x2_splat(2147483648.0)));
  // The two 64-bit masks narrowed to the two low 32-bit lanes.
  const v128_t lowMask = wasm_i32x4_shuffle(inRange, wasm_i32x4_splat(0), 0, 2, 4, 4);
  const v128_t outside = wasm_v128_andnot(wasm_i32x4_make(INT32_MIN, INT32_MIN, 0, 0), lowMask);
  return wasm_v128_or(wasm_v128_and(wasm_i32x4_trunc_sat_f64x2_zero(v), lowMask), outside);
}
#elif defined(__SSE2__)
inline __m128i RoundLanesToInt32(__m128 v) { return _mm_cvtps_epi32(v); }
inline __m128i TruncateLanesToInt32(__m128d v) { return _mm_cvttpd_epi32(v); }
#endif

// The slopes of four quantities across one span, lane by lane: the same
// operations as the scalar forms, so the same bits, with one division (or
// reciprocal) for all four.
#if defined(__SSE2__)
#define ORBIS_SPAN_SLOPE_LANES 1
// As ReciprocalSpanSlope, two lanes of doubles at a time.
inline __m128i ReciprocalSpanSlopes4(__m128i left, __m128i right, int16_t width) {
  if (width == 0) return _mm_setzero_si128();
  const __m128d reciprocal = _mm_set1_pd(ReciprocalOfWidth(width));
  const __m128i difference = _mm_sub_epi32(right, left);
  const auto truncated = [reciprocal](__m128i two) {
    const __m128d q = _mm_mul_pd(_mm_cvtepi32_pd(two), reciprocal);
    const __m128d push = _mm_or_pd(_mm_and_pd(q, _mm_set1_pd(-0.0)), _mm_set1_pd(0x1p-17));
    return TruncateLanesToInt32(_mm_add_pd(q, push));
  };
  return _mm_unpacklo_epi64(truncated(difference), truncated(_mm_unpackhi_epi64(difference, difference)));
}

// As RoundedSpanSlope (render/fixed_point.h): the lane conversions round to
// nearest, as the scalar ones do, and give INT32_MIN out of range.
inline __m128i RoundedSpanSlopes4(__m128i left, __m128i right, int16_t width) {
  if (width == 0) return _mm_setzero_si128();
  const __m128 difference = _mm_cvtepi32_ps(_mm_sub_epi32(right, left));
  return RoundLanesToInt32(_mm_div_ps(difference, _mm_set1_ps(static_cast<float>(width))));
}
#else
#define ORBIS_SPAN_SLOPE_LANES 0
#endif
