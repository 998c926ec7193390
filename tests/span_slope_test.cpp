#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "render/span_slope.h"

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
