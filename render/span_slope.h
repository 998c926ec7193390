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

// The slopes of four quantities across one span, lane by lane: the same
// operations as the scalar forms, so the same bits, with one division (or
// reciprocal) for all four. (Not in WebAssembly, whose SSE header spells the
// conversions out per lane.)
#if defined(__SSE2__) && !defined(__EMSCRIPTEN__)
#define ORBIS_SPAN_SLOPE_LANES 1
// As ReciprocalSpanSlope, two lanes of doubles at a time.
inline __m128i ReciprocalSpanSlopes4(__m128i left, __m128i right, int16_t width) {
  if (width == 0) return _mm_setzero_si128();
  const __m128d reciprocal = _mm_set1_pd(ReciprocalOfWidth(width));
  const __m128i difference = _mm_sub_epi32(right, left);
  const auto truncated = [reciprocal](__m128i two) {
    const __m128d q = _mm_mul_pd(_mm_cvtepi32_pd(two), reciprocal);
    const __m128d push = _mm_or_pd(_mm_and_pd(q, _mm_set1_pd(-0.0)), _mm_set1_pd(0x1p-17));
    return _mm_cvttpd_epi32(_mm_add_pd(q, push));
  };
  return _mm_unpacklo_epi64(truncated(difference), truncated(_mm_unpackhi_epi64(difference, difference)));
}

// As RoundedSpanSlope (render/fixed_point.h): the lane conversions round to
// nearest, as the scalar ones do, and give INT32_MIN out of range.
inline __m128i RoundedSpanSlopes4(__m128i left, __m128i right, int16_t width) {
  if (width == 0) return _mm_setzero_si128();
  const __m128 difference = _mm_cvtepi32_ps(_mm_sub_epi32(right, left));
  return _mm_cvtps_epi32(_mm_div_ps(difference, _mm_set1_ps(static_cast<float>(width))));
}
#else
#define ORBIS_SPAN_SLOPE_LANES 0
#endif
