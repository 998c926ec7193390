#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>

#include "render/fixed_point.h"
#include "render/span_slope.h"
#include "render/spot_fill.h"

// The reciprocal form against the integer division it replaces, for every
// 16-bit width: the exact quotients (multiples of the width) and their
// neighbours, where a rounding slip would show, plus the extremes.
TEST(SpanSlopeTest, ReciprocalFormGivesTheTruncatedQuotientForEveryWidth) {
  std::mt19937_64 rng(5);
  const int32_t extremes[] = {0, 1, -1, INT32_MIN, INT32_MAX, INT32_MIN + 1, INT32_MAX - 1, 1 << 24, -(1 << 24)};
  int failures = 0;
  for (int32_t w = -32768; w <= 32767 && failures < 10; ++w) {
    const int16_t width = static_cast<int16_t>(w);
    auto check = [&](int64_t n) {
      if (n < INT32_MIN || n > INT32_MAX) return;
      const int32_t diff = static_cast<int32_t>(n);
      const int32_t want = DivTrunc32(diff, w);
      const int32_t got = ReciprocalSpanSlope(0, diff, width);
      if (got != want) {
        ++failures;
        ADD_FAILURE() << diff << " / " << w << ": " << got << " instead of " << want;
      }
    };
    for (int32_t n : extremes) check(n);
    for (int i = 0; i < 6; ++i) {
      const int64_t m = static_cast<int64_t>(rng() % 4294967296u) - 2147483648;
      const int64_t q = w == 0 ? 0 : m / w;
      for (int64_t d = -1; d <= 1; ++d) check(q * w + d);
    }
  }
  // The difference is taken first, wrapping: right - left.
  EXPECT_EQ(ReciprocalSpanSlope(INT32_MAX, INT32_MIN, 1), 1);
  EXPECT_EQ(ReciprocalSpanSlope(100, 1100, 3), 333);
  EXPECT_EQ(ReciprocalSpanSlope(1100, 100, 3), -333);
}

#if ORBIS_SPAN_SLOPE_LANES
// The four-lane forms against the scalar forms they stand for, lane by lane:
// extreme and wrapping differences, rounding ties, exact multiples and their
// neighbours, for widths on and off the reciprocal table and of either sign.
TEST(SpanSlopeTest, LaneFormsGiveTheScalarSlopesInEveryLane) {
  std::mt19937 rng(11);
  const int16_t widths[] = {0, 1, -1, 2, 3, 7, 255, 1023, 1024, 4097, -3, -1024, 32767, -32768};
  const int32_t edges[] = {0, 1, -1, 5, -5, 7, INT32_MIN, INT32_MAX, INT32_MIN + 1, 1 << 24, (1 << 24) + 1, -(1 << 30)};
  int failures = 0;
  for (int trial = 0; trial < 4000 && failures < 10; ++trial) {
    const int16_t width = trial < 200 ? widths[trial % std::size(widths)] : static_cast<int16_t>(rng());
    alignas(16) int32_t left[4], right[4];
    for (int k = 0; k < 4; ++k) {
      const int kind = static_cast<int>(rng() % 3);
      left[k] = kind == 0 ? edges[rng() % std::size(edges)] : static_cast<int32_t>(rng());
      if (kind == 2 && width != 0) {
        // A multiple of the width, a tie or a neighbour of either.
        const int32_t q = static_cast<int32_t>(rng() % 65536) - 32768;
        const int32_t offsets[] = {0, 1, -1, width / 2, -(width / 2)};
        right[k] = WrapAdd32(left[k], WrapAdd32(WrapMul32(q, width), offsets[rng() % std::size(offsets)]));
      } else {
        right[k] = rng() % 2 ? edges[rng() % std::size(edges)] : static_cast<int32_t>(rng());
      }
    }
    const __m128i l = _mm_load_si128(reinterpret_cast<const __m128i*>(left));
    const __m128i r = _mm_load_si128(reinterpret_cast<const __m128i*>(right));
    alignas(16) int32_t truncated[4], rounded[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(truncated), ReciprocalSpanSlopes4(l, r, width));
    _mm_store_si128(reinterpret_cast<__m128i*>(rounded), RoundedSpanSlopes4(l, r, width));
    for (int k = 0; k < 4; ++k) {
      const int32_t wantTruncated = ReciprocalSpanSlope(left[k], right[k], width);
      const int32_t wantRounded = RoundedSpanSlope(left[k], right[k], width);
      if (truncated[k] != wantTruncated || rounded[k] != wantRounded) {
        ++failures;
        ADD_FAILURE() << "(" << right[k] << " - " << left[k] << ") / " << width << " lane " << k << ": " << truncated[k]
                      << ", " << rounded[k] << " instead of " << wantTruncated << ", " << wantRounded;
      }
    }
  }
}

// The edge slopes four at a time against the scalar forms: every height,
// with the extreme differences and ones that give ties or land near them.
TEST(SpanSlopeTest, EdgeSlopeLanesGiveTheScalarSlopes) {
  std::mt19937 rng(13);
  int failures = 0;
  for (int32_t height = -32768; height <= 32767 && failures < 10; ++height) {
    if (height == 0) continue;
    const int16_t dy = static_cast<int16_t>(height);
    alignas(16) int32_t delta[4] = {-32768, 32767, height / 2, static_cast<int16_t>(rng())};
    if (height % 7 == 0) delta[2] = static_cast<int16_t>(rng());
    const __m128i lanes = _mm_load_si128(reinterpret_cast<const __m128i*>(delta));
    alignas(16) int32_t got[3][4];
    _mm_store_si128(reinterpret_cast<__m128i*>(got[0]), QuotientScaledSlopes4(lanes, dy));
    _mm_store_si128(reinterpret_cast<__m128i*>(got[1]), ReciprocalScaledSlopes4(lanes, dy));
    _mm_store_si128(reinterpret_cast<__m128i*>(got[2]), TruncatingEdgeSlopes4(lanes, dy));
    for (int k = 0; k < 4; ++k) {
      const int16_t d = static_cast<int16_t>(delta[k]);
      const int32_t want[3] = {QuotientScaledSlope(d, dy), ReciprocalScaledSlope(d, dy),
                               TruncatingSlope(d, dy, kFrac24_8)};
      for (int form = 0; form < 3; ++form) {
        if (got[form][k] == want[form]) continue;
        ++failures;
        ADD_FAILURE() << "form " << form << ": " << delta[k] << " over " << height << " rows, lane " << k << ": "
                      << got[form][k] << " instead of " << want[form];
      }
    }
  }
}
#endif
