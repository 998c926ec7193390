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
#include <cstdint>

#include "scene/numeric.h"

inline int32_t ReciprocalSpanSlope(int32_t left, int32_t right, int16_t width) {
  if (width == 0) return 0;
  const double quotient = static_cast<double>(WrapSub32(right, left)) * (1.0 / static_cast<double>(width));
  const double pushed = quotient + (quotient < 0.0 ? -0x1p-17 : 0x1p-17);
  if (!(pushed < 2147483648.0)) return INT32_MIN;  // only INT32_MIN / -1 gets here
  return static_cast<int32_t>(pushed);
}
