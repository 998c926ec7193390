/*
 * Checks that two ways of dividing a 32-bit numerator by a 16-bit divisor return the same integer,
 * stopping at the first mismatch and printing its operands.
 */
#include <gtest/gtest.h>

#include <random>

#include "render/fixed_point.h"

// The double-precision slope division against the integer one, over every
// 16-bit divisor with random, extreme and near-multiple numerators.
TEST(FixedPointTest, DoubleSlopeDivisionIsTheTruncatingIntegerDivision) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
  // The counter is 32 bits wide because an int16_t could never pass INT16_MAX to end the loop;
  // divisor 0 is included.
  for (int32_t d = INT16_MIN; d <= INT16_MAX; ++d) {
    const int16_t divisor = static_cast<int16_t>(d);
    // At d = 7 the last two are 86414 and 86416, which must truncate to 12344 and 12345, so
    // rounding up would show.
    const int32_t fixed[] = {0,
                             1,
                             -1,
                             INT32_MIN,
                             INT32_MAX,
                             INT32_MIN + 1,
                             d,
                             -d,
                             WrapMul32(d, 65535),
                             WrapMul32(d, -65536),
                             WrapMul32(d, 12345) - 1,
                             WrapMul32(d, 12345) + 1};
    for (int32_t n : fixed) ASSERT_EQ(DivTruncBy16(n, divisor), DivTrunc32(n, d)) << n << " / " << d;
    for (int i = 0; i < 40; ++i) {
      const int32_t n = any(rng);
      ASSERT_EQ(DivTruncBy16(n, divisor), DivTrunc32(n, d)) << n << " / " << d;
    }
  }
}
