#pragma once
// atan2 in extended precision, correctly rounded but for errors near 2^-100,
// for either form of extended precision: computed in double-double and
// rounded once to the 64-bit significand. The texture coordinates take their
// angles from it on every build, since the x87 unit's own arc tangent
// (fpatan) is not correctly rounded and its last bit may differ between
// processor makers, and that bit can decide a coordinate's int16 rounding.
#include <cmath>

// Double-double arithmetic: a value is the unevaluated sum hi + lo with
// |lo| at most half a unit in the last place of hi, about 106 bits in all.
struct DoubleDouble {
  double hi, lo;
};

inline DoubleDouble TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}
inline DoubleDouble QuickTwoSum(double a, double b) {  // |a| >= |b|
  const double s = a + b;
  return {s, b - (s - a)};
}
// Dekker's product: exact, since nothing fuses a product into a sum here.
inline DoubleDouble TwoProduct(double a, double b) {
  const double p = a * b;
  const double ta = 134217729.0 * a, tb = 134217729.0 * b;  // 2^27 + 1 splits 53 bits into 26 + 27
  const double ah = ta - (ta - a), al = a - ah;
  const double bh = tb - (tb - b), bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}
inline DoubleDouble operator+(DoubleDouble a, DoubleDouble b) {
  DoubleDouble s = TwoSum(a.hi, b.hi);
  const DoubleDouble t = TwoSum(a.lo, b.lo);
  s = QuickTwoSum(s.hi, s.lo + t.hi);
  return QuickTwoSum(s.hi, s.lo + t.lo);
}
inline DoubleDouble operator-(DoubleDouble a) { return {-a.hi, -a.lo}; }
inline DoubleDouble operator-(DoubleDouble a, DoubleDouble b) { return a + -b; }
inline DoubleDouble operator*(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble p = TwoProduct(a.hi, b.hi);
  return QuickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}
DoubleDouble operator/(DoubleDouble a, DoubleDouble b);

// pi to 106 bits.
constexpr DoubleDouble kPiDD = {3.141592653589793116, 1.2246467991473532e-16};

// atan(t) for 0 <= t <= 1.
DoubleDouble ArcTangentOfRatio(DoubleDouble t);

// What the arc tangent asks of the x87 type; the integer form has the same
// (base/soft_extended.h).
inline bool IsZero(long double v) { return v == 0; }
inline bool IsInfinite(long double v) { return std::isinf(v); }
inline bool IsNegative(long double v) { return std::signbit(v); }
inline double RoundToDouble(long double v) { return static_cast<double>(v); }

// The extended value as a double-double: the difference is exact.
template <class E>
DoubleDouble ToDoubleDouble(E v) {
  const double hi = RoundToDouble(v);
  return {hi, RoundToDouble(v - E(hi))};
}

// One rounding of the exact sum.
template <class E>
E FromDoubleDouble(DoubleDouble v, bool negative) {
  const E r = E(v.hi) + E(v.lo);
  return negative ? -r : r;
}

// atan2 of two values that are not NaN, with the special cases of atan2
// (and of the unit's own arc tangent).
template <class E>
E ArcTangent2OfNumbers(E y, E x) {
  const bool negative = IsNegative(y), xNegative = IsNegative(x);
  const DoubleDouble halfPi = {kPiDD.hi / 2, kPiDD.lo / 2};
  const DoubleDouble quarterPi = {kPiDD.hi / 4, kPiDD.lo / 4};
  if (IsZero(y)) return xNegative ? FromDoubleDouble<E>(kPiDD, negative) : y;
  if (IsInfinite(y)) {
    if (!IsInfinite(x)) return FromDoubleDouble<E>(halfPi, negative);
    return FromDoubleDouble<E>(xNegative ? kPiDD - quarterPi : quarterPi, negative);
  }
  if (IsZero(x)) return FromDoubleDouble<E>(halfPi, negative);
  if (IsInfinite(x)) return xNegative ? FromDoubleDouble<E>(kPiDD, negative) : negative ? -E(0.0) : E(0.0);
  const E ay = negative ? -y : y, ax = xNegative ? -x : x;
  const DoubleDouble dy = ToDoubleDouble(ay), dx = ToDoubleDouble(ax);
  DoubleDouble r = ay <= ax ? ArcTangentOfRatio(dy / dx) : halfPi - ArcTangentOfRatio(dx / dy);
  if (xNegative) r = kPiDD - r;
  return FromDoubleDouble<E>(r, negative);
}
