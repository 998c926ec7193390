#include "base/arc_tangent.h"

DoubleDouble operator/(DoubleDouble a, DoubleDouble b) {
  const double q1 = a.hi / b.hi;
  DoubleDouble r = a - b * DoubleDouble{q1, 0};
  const double q2 = r.hi / b.hi;
  r = r - b * DoubleDouble{q2, 0};
  const double q3 = r.hi / b.hi;
  return QuickTwoSum(q1, q2) + DoubleDouble{q3, 0};
}

namespace {

DoubleDouble SquareRoot(DoubleDouble a) {
  const double s = std::sqrt(a.hi);
  const DoubleDouble r = a - TwoProduct(s, s);  // one Newton step
  return QuickTwoSum(s, r.hi / (2 * s));
}

}  // namespace

// Four halvings of the angle, atan(t) = 2 atan(t / (1 + sqrt(1 + t^2))),
// bring t below tan(pi/64) < 0.05, where 13 terms of the series reach 2^-106.
DoubleDouble ArcTangentOfRatio(DoubleDouble t) {
  const DoubleDouble one = {1, 0};
  for (int k = 0; k < 4; ++k) t = t / (one + SquareRoot(one + t * t));
  const DoubleDouble t2 = t * t;
  DoubleDouble term = t, sum = t;
  for (int n = 1; n <= 13; ++n) {
    term = term * t2;
    const DoubleDouble part = term / DoubleDouble{2.0 * n + 1, 0};
    sum = n % 2 != 0 ? sum - part : sum + part;
  }
  return {sum.hi * 16, sum.lo * 16};
}
