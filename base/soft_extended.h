#pragma once
// The x87 80-bit extended format computed with integers, for targets whose
// long double is something else (WebAssembly's is 128-bit, ARM's 64-bit).
// Values are those of the 80-bit format: a 64-bit significand, the 15-bit
// exponent's range, gradual underflow below it. Every operation rounds once
// to nearest, ties to even, as the x87 unit does at 64-bit precision, so a
// result rounded on to float or to an integer afterwards is the x87 one.
#include <cstdint>
#include <limits>
#include <type_traits>

#include "base/arc_tangent.h"

#if !defined(__SIZEOF_INT128__)
#error "the integer extended-precision form needs unsigned __int128"
#endif

// std::bit_cast and std::countl_zero, which not every library here has yet.
template <typename To, typename From>
constexpr To BitCast(From v) {
  return __builtin_bit_cast(To, v);
}
constexpr int CountLeadingZeros(uint64_t v) { return v == 0 ? 64 : __builtin_clzll(v); }

// A whole number v, |v| < 2^51, as an integer. In WebAssembly a conversion
// from floating point is checked once more in the browser's code (a round
// trip and two branches, on every span's slopes); the sum with 1.5 x 2^52
// is exact there, its low 32 bits the integer's two's complement.
inline int32_t WholeNumberToInt32(double v) {
#if defined(__EMSCRIPTEN__)
  return static_cast<int32_t>(static_cast<uint32_t>(BitCast<uint64_t>(v + 0x1.8p52)));
#else
  return static_cast<int32_t>(v);
#endif
}

enum class ExtendedKind : uint8_t { kZero, kFinite, kInfinite, kNaN };

struct SoftExtended {
  // value = significand x 2^(exponent - 63); the top bit of the significand
  // is set for every finite non-zero value, subnormal ones included (they
  // keep their exponent below -16382 and their low bits clear).
  uint64_t significand = 0;
  int32_t exponent = 0;
  ExtendedKind kind = ExtendedKind::kZero;
  bool negative = false;

  SoftExtended() = default;
  constexpr SoftExtended(double v);  // NOLINT: exact, as loading a double into an x87 register
  constexpr SoftExtended(float v) : SoftExtended(static_cast<double>(v)) {}       // NOLINT
  constexpr SoftExtended(int32_t v) : SoftExtended(static_cast<int64_t>(v)) {}    // NOLINT
  constexpr SoftExtended(uint32_t v) : SoftExtended(static_cast<uint64_t>(v)) {}  // NOLINT
  constexpr SoftExtended(int64_t v);                                              // NOLINT
  constexpr SoftExtended(uint64_t v);                                             // NOLINT
};

constexpr int32_t kSoftExtendedMinExponent = -16382;  // smallest normal: 2^-16382
constexpr int32_t kSoftExtendedMaxExponent = 16383;   // largest finite: just under 2^16384

// significand x 2^(exponent - 63), the significand's top bit set.
constexpr SoftExtended MakeSoftExtended(uint64_t significand, int32_t exponent, bool negative = false) {
  SoftExtended r;
  r.significand = significand;
  r.exponent = exponent;
  r.kind = significand == 0 ? ExtendedKind::kZero : ExtendedKind::kFinite;
  r.negative = negative;
  return r;
}

constexpr SoftExtended::SoftExtended(uint64_t v) {
  if (v == 0) return;
  const int shift = CountLeadingZeros(v);
  *this = MakeSoftExtended(v << shift, 63 - shift);
}

constexpr SoftExtended::SoftExtended(int64_t v)
    : SoftExtended(v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v)) {
  negative = v < 0;
}

constexpr SoftExtended::SoftExtended(double v) {
  const uint64_t bits = BitCast<uint64_t>(v);
  negative = (bits >> 63) != 0;
  const int32_t field = static_cast<int32_t>(bits >> 52 & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if (field == 0x7FF) {
    kind = fraction == 0 ? ExtendedKind::kInfinite : ExtendedKind::kNaN;
    // The unit keeps the payload and makes a signalling NaN quiet.
    significand = uint64_t{1} << 63 | (fraction == 0 ? 0 : uint64_t{1} << 62 | fraction << 11);
    return;
  }
  if (field == 0) {
    if (fraction == 0) return;
    const int shift = CountLeadingZeros(fraction);
    significand = fraction << shift;
    exponent = -1074 + 63 - shift;
  } else {
    significand = uint64_t{1} << 63 | fraction << 11;
    exponent = field - 1023;
  }
  kind = ExtendedKind::kFinite;
}

inline bool IsFinite(SoftExtended v) { return v.kind == ExtendedKind::kZero || v.kind == ExtendedKind::kFinite; }
inline bool IsZero(SoftExtended v) { return v.kind == ExtendedKind::kZero; }

// The 128-bit product of two 64-bit numbers from 32-bit pieces, for
// WebAssembly: it has no high multiplication, and its 128-bit product is a
// library call that costs more. A b with a zero low half (a float or a
// small integer) takes two pieces.
struct WideProduct {
  uint64_t high, low;
};
inline WideProduct MultiplyInPieces(uint64_t a, uint64_t b) {
  constexpr uint64_t kLowHalf = 0xFFFFFFFFu;
  const uint64_t aLow = a & kLowHalf, aHigh = a >> 32, bLow = b & kLowHalf, bHigh = b >> 32;
  if (bLow == 0) {  // a x bHigh x 2^32
    const uint64_t low = aLow * bHigh, high = aHigh * bHigh;
    return {high + (low >> 32), low << 32};
  }
  const uint64_t low = aLow * bLow, cross1 = aHigh * bLow, cross2 = aLow * bHigh, high = aHigh * bHigh;
  // The middle column: three terms below 2^32 each, no carry is lost.
  const uint64_t middle = (low >> 32) + (cross1 & kLowHalf) + (cross2 & kLowHalf);
  return {high + (cross1 >> 32) + (cross2 >> 32) + (middle >> 32), middle << 32 | (low & kLowHalf)};
}

// Every case the inline steps below leave to the full form.
SoftExtended AddInGeneral(SoftExtended a, SoftExtended b, bool bNegative);  // a + b with b's sign bNegative
SoftExtended MultiplyInGeneral(SoftExtended a, SoftExtended b);
float StoreFloatInGeneral(SoftExtended v);

// Magnitude order of two finite non-zero values.
inline bool MagnitudeBelow(SoftExtended a, SoftExtended b) {
  return a.exponent != b.exponent ? a.exponent < b.exponent : a.significand < b.significand;
}

inline bool IsNumber(SoftExtended v) { return v.kind == ExtendedKind::kFinite; }  // finite, not zero

// Operands of at most 48 bits (floats, their products, most sums here) less
// than 16 binades apart: the exact sum fits in 64 bits, nothing to round.
// A zero operand leaves the other as it is. The rest goes the full way.
inline SoftExtended AddExtended(SoftExtended a, SoftExtended b, bool bNegative) {
  constexpr uint64_t kBelow48Bits = (uint64_t{1} << 16) - 1;
  if (IsNumber(a) && IsNumber(b) && ((a.significand | b.significand) & kBelow48Bits) == 0) {
    const bool swap = MagnitudeBelow(a, b);  // the sign is the larger's
    const SoftExtended& larger = swap ? b : a;
    const SoftExtended& smaller = swap ? a : b;
    const bool resultNegative = swap ? bNegative : a.negative;
    const int32_t apart = larger.exponent - smaller.exponent;
    if (apart < 16) {
      const uint64_t large = (larger.significand >> 16) << apart, small = smaller.significand >> 16;
      const uint64_t exact = a.negative != bNegative ? large - small : large + small;
      if (exact == 0) return SoftExtended();  // x - x is +0 when rounding to nearest
      const int shift = CountLeadingZeros(exact);
      const int32_t exponent = smaller.exponent + 16 - shift;
      if (exponent >= kSoftExtendedMinExponent && exponent <= kSoftExtendedMaxExponent)
        return MakeSoftExtended(exact << shift, exponent, resultNegative);
    }
  } else if (IsNumber(a) && IsZero(b)) {
    return a;
  } else if (IsZero(a) && IsNumber(b)) {
    b.negative = bNegative;
    return b;
  }
  return AddInGeneral(a, b, bNegative);
}

inline SoftExtended operator+(SoftExtended a, SoftExtended b) { return AddExtended(a, b, b.negative); }
inline SoftExtended operator-(SoftExtended a, SoftExtended b) { return AddExtended(a, b, !b.negative); }
inline SoftExtended operator-(SoftExtended a) {
  a.negative = !a.negative;
  return a;
}

// Two values of float width (most products here): their 48-bit product is
// exact in 64 bits, without the 128-bit multiplication. A zero by a number
// is a zero of the product's sign.
inline SoftExtended operator*(SoftExtended a, SoftExtended b) {
  constexpr uint64_t kBelowFloatWidth = (uint64_t{1} << 40) - 1;
  const bool negative = a.negative != b.negative;
  if (IsNumber(a) && IsNumber(b)) {
    if (((a.significand | b.significand) & kBelowFloatWidth) == 0) {
      const uint64_t narrow = (a.significand >> 40) * (b.significand >> 40);  // in [2^46, 2^48)
      const int shift = CountLeadingZeros(narrow);
      const int32_t exponent = a.exponent + b.exponent + 17 - shift;
      if (exponent >= kSoftExtendedMinExponent && exponent <= kSoftExtendedMaxExponent)
        return MakeSoftExtended(narrow << shift, exponent, negative);
    }
  } else if ((IsZero(a) && IsNumber(b)) || (IsNumber(a) && IsZero(b))) {
    SoftExtended zero;
    zero.negative = negative;
    return zero;
  }
  return MultiplyInGeneral(a, b);
}

SoftExtended operator/(SoftExtended a, SoftExtended b);
bool operator==(SoftExtended a, SoftExtended b);
bool operator<(SoftExtended a, SoftExtended b);
inline bool operator>(SoftExtended a, SoftExtended b) { return b < a; }
inline bool operator<=(SoftExtended a, SoftExtended b) { return a < b || a == b; }
inline bool operator>=(SoftExtended a, SoftExtended b) { return b < a || a == b; }

SoftExtended SquareRoot(SoftExtended v);
inline SoftExtended AbsoluteValue(SoftExtended v) {
  v.negative = false;
  return v;
}
// fmax: a NaN gives way to the other operand.
inline SoftExtended LargerOf(SoftExtended a, SoftExtended b) {
  if (a.kind == ExtendedKind::kNaN) return b;
  if (b.kind == ExtendedKind::kNaN) return a;
  return a < b ? b : a;
}
inline bool IsInfinite(SoftExtended v) { return v.kind == ExtendedKind::kInfinite; }
inline bool IsNegative(SoftExtended v) { return v.negative; }
inline int ExponentOf(SoftExtended v) { return v.exponent; }  // of a finite non-zero value, as ilogb
// ldexp: v x 2^power, rounded only where it leaves the normal range.
SoftExtended ScaleByPowerOfTwo(SoftExtended v, int power);
// atan2 within a few units of 2^-100 of the true value, then rounded once
// (base/arc_tangent.h), as the x87 type's ArcTangent2 is.
SoftExtended ArcTangent2(SoftExtended y, SoftExtended x);
// Through double precision: enough for the frame's angles (see the tests).
SoftExtended Cosine(SoftExtended v);
SoftExtended Sine(SoftExtended v);

// Round to nearest even, as the store of the unit. Within the float's
// normal exponents the 64 bits round to 24 here; a carry out of the top
// runs on into the exponent field (to infinity above the largest).
inline float StoreFloat(SoftExtended v) {
  if (IsNumber(v) && v.exponent >= -126 && v.exponent <= 127) {
    constexpr uint64_t kHalf = uint64_t{1} << 39;
    const uint64_t rest = v.significand & ((kHalf << 1) - 1);
    const uint64_t kept = v.significand >> 40;  // the leading bit included, in [2^23, 2^24)
    const uint64_t rounded = kept + (rest + (kept & 1) > kHalf ? 1 : 0);
    const uint32_t sign = v.negative ? 0x80000000u : 0;
    return BitCast<float>(sign | ((static_cast<uint32_t>(v.exponent + 126) << 23) + static_cast<uint32_t>(rounded)));
  }
  return StoreFloatInGeneral(v);
}
double RoundToDouble(SoftExtended v);
// Nearest integer, ties to even, for |v| < 2^63 (checked by the caller).
int64_t RoundToInteger(SoftExtended v);

// The magnitude of v rounded to the nearest integer, ties to even, for a
// number of exponent below 32 (|v| < 2^32).
inline uint64_t RoundSmallMagnitude(SoftExtended v) {
  if (v.exponent < 0) return v.exponent == -1 && v.significand > (uint64_t{1} << 63) ? 1 : 0;  // in [1/2, 1) or below
  const int drop = 63 - v.exponent;                                                            // 32 to 63
  const uint64_t half = uint64_t{1} << (drop - 1);
  const uint64_t kept = v.significand >> drop, rest = v.significand & ((half << 1) - 1);
  return kept + (rest + (kept & 1) > half ? 1 : 0);
}

// RoundExtendedToInt16's and RoundExtendedToInt32's rule (numeric.h): NaN,
// infinities and every value whose nearest integer lies outside give the
// most negative integer. Where |v| >= 2^(bits - 1) that is the answer
// whether in range or not (-2^(bits - 1) is that integer itself); below, a
// magnitude that rounds to 2^(bits - 1) gives it too, by either sign.
template <typename Int, int kBits>
inline Int RoundWithinSigned(SoftExtended v) {
  constexpr Int kMost = std::numeric_limits<Int>::min();
  static_assert(std::numeric_limits<Int>::digits + 1 == kBits);
  if (IsZero(v)) return 0;
  if (!IsNumber(v) || v.exponent >= kBits - 1) return kMost;
  const uint64_t magnitude = RoundSmallMagnitude(v);
  if (magnitude >= (uint64_t{1} << (kBits - 1))) return kMost;
  const Int m = static_cast<Int>(magnitude);
  return v.negative ? static_cast<Int>(-m) : m;
}

// A value times a float, and the sum or difference of two such products or
// of one and a value, held as written until used. Used as a value they
// become the integer form operation by operation, as above. Stored to float
// (StoreFloat) or rounded to a 16-bit integer (RoundExtendedToInt16), a sum
// of float-width operands takes the shorter way through double precision
// below, which gives the same bits. The rotation and the projection of the
// frame are such sums.
struct SoftProduct {
  SoftExtended factor;
  float by;
  operator SoftExtended() const { return factor * SoftExtended(by); }  // NOLINT: the value as written
};

// Only a float: an integer argument keeps converting to the integer form.
template <typename F, typename = std::enable_if_t<std::is_same_v<F, float>>>
inline SoftProduct operator*(SoftExtended a, F b) {
  return {a, b};
}

template <typename Second>  // SoftProduct or SoftExtended
struct SoftSum {
  SoftProduct first;
  Second second;
  bool subtract;
  operator SoftExtended() const {  // NOLINT: the value as written
    const SoftExtended a = first, b = second;
    return subtract ? a - b : a + b;
  }
};

inline SoftSum<SoftProduct> operator+(SoftProduct a, SoftProduct b) { return {a, b, false}; }
inline SoftSum<SoftProduct> operator-(SoftProduct a, SoftProduct b) { return {a, b, true}; }
inline SoftSum<SoftExtended> operator+(SoftProduct a, SoftExtended b) { return {a, b, false}; }
inline SoftSum<SoftExtended> operator-(SoftProduct a, SoftExtended b) { return {a, b, true}; }

// A value of at most 24 significant bits and an exponent within +-300 as a
// double, exactly; the product of two such is exact in double (48 bits, no
// underflow or overflow). Zero is exact too.
inline bool FloatWidthDouble(SoftExtended v, double& out) {
  constexpr uint64_t kBelowFloatWidth = (uint64_t{1} << 40) - 1;
  const uint64_t sign = v.negative ? uint64_t{1} << 63 : 0;
  if (IsZero(v)) {
    out = BitCast<double>(sign);
    return true;
  }
  if (!IsNumber(v) || (v.significand & kBelowFloatWidth) != 0 || v.exponent < -300 || v.exponent > 300) return false;
  const uint64_t fraction = (v.significand << 1) >> 12;  // the leading bit is implied in double
  out = BitCast<double>(sign | static_cast<uint64_t>(v.exponent + 1023) << 52 | fraction);
  return true;
}
inline bool FloatWidthDouble(const SoftProduct& p, double& out) {
  double factor;
  if (!FloatWidthDouble(p.factor, factor) || !(p.by - p.by == 0.0f)) return false;  // a finite float
  out = factor * static_cast<double>(p.by);
  return true;
}

// The operands of a held sum as exact doubles (the second negated for a
// difference), where both are of float width.
template <typename Second>
inline bool FloatWidthOperands(const SoftSum<Second>& v, double& a, double& b) {
  if (!FloatWidthDouble(v.first, a) || !FloatWidthDouble(v.second, b)) return false;
  if (v.subtract) b = -b;
  return true;
}

// Whether the x87 rounding of the exact sum s + e to 64 bits, then to the
// grid that s is a tie of (halfway between two neighbours), leaves the tie
// toward e: the 64-bit rounding keeps the tie (which then rounds to even)
// while |e| is at most half a unit of the 64-bit grid of s's binade
// (`binade` its exponent), and leaves it beyond. No float tie is a power of
// two; the integer grid's one, +-1/2, is left toward zero only to reach 0,
// where its rounding to even lands too, so the finer grid below a power of
// two never matters.
inline bool LeavesTie(double e, int binade) {
  const double halfUnit = BitCast<double>(static_cast<uint64_t>(binade - 64 + 1023) << 52);
  return (e < 0 ? -e : e) > halfUnit;
}

// StoreFloat of x = a + b (exact doubles), which the unit rounds to 64
// bits and then to float. s = fl(x) and the 64-bit value each round to
// float as x does unless it is a float tie (a tie between it and x would be
// a point of its grid nearer to x); a 64-bit value at a tie t has
// |x - t| <= 2^-65 |t|, so s = t as well. So (float)s is the answer but
// where s is a tie; there e = x - s (the low part) decides (LeavesTie).
inline float StoreFloatOfExactSum(double a, double b, bool& done) {
  const DoubleDouble sum = TwoSum(a, b);  // exact: no overflow below 2^602
  const uint64_t bits = BitCast<uint64_t>(sum.hi);
  const int field = static_cast<int>(bits >> 52 & 0x7FF);
  done = sum.hi == 0 || (field >= 1023 - 126 && field < 1023 + 127);  // zero, or a normal float but the top binade
  if (!done) return 0.0f;
  constexpr uint64_t kBelowFloat = (uint64_t{1} << 29) - 1, kFloatTie = uint64_t{1} << 28;
  if ((bits & kBelowFloat) != kFloatTie || sum.lo == 0 || !LeavesTie(sum.lo, field - 1023))
    return static_cast<float>(sum.hi);
  // A quarter of a float unit toward e: inside the float on e's side.
  const double quarter = BitCast<double>(static_cast<uint64_t>(field - 25) << 52);
  return static_cast<float>(sum.hi + (sum.lo < 0 ? -quarter : quarter));
}

// The sums the double way leaves, out of line so that the way itself is
// small enough to be inlined where the sums are written.
template <typename Second>
[[gnu::noinline]] float StoreFloatAsWritten(const SoftSum<Second>& v) {
  return StoreFloat(static_cast<SoftExtended>(v));
}
template <typename Second>
[[gnu::noinline]] int16_t RoundToInt16AsWritten(const SoftSum<Second>& v) {
  return RoundWithinSigned<int16_t, 16>(static_cast<SoftExtended>(v));
}

template <typename Second>
[[gnu::always_inline]] inline float StoreFloat(const SoftSum<Second>& v) {
  double a, b;
  bool done = false;
  const float f = FloatWidthOperands(v, a, b) ? StoreFloatOfExactSum(a, b, done) : 0.0f;
  return done ? f : StoreFloatAsWritten(v);
}

// RoundExtendedToInt16 of a + b, the same way with the integer grid: its
// ties, the half-integers, lie on the 53-bit grid below 2^52.
inline int16_t RoundExactSumToInt16(double a, double b, bool& done) {
  const DoubleDouble sum = TwoSum(a, b);  // exact: no overflow below 2^602
  done = sum.hi > -65536.0 && sum.hi < 65536.0;
  if (!done) return 0;
  const double nearest = __builtin_rint(sum.hi);
  double integer = nearest;
  const double off = sum.hi - nearest;  // exact
  if ((off == 0.5 || off == -0.5) && sum.lo != 0) {
    const int binade = static_cast<int>(BitCast<uint64_t>(sum.hi) >> 52 & 0x7FF) - 1023;
    if (LeavesTie(sum.lo, binade)) integer = sum.hi + (sum.lo < 0 ? -0.5 : 0.5);
  }
  if (!(integer >= -32768.0 && integer <= 32767.0)) return INT16_MIN;
  return static_cast<int16_t>(WholeNumberToInt32(integer));
}

template <typename Second>
[[gnu::always_inline]] inline int16_t RoundSumToInt16(const SoftSum<Second>& v) {
  double a, b;
  bool done = false;
  const int16_t r = FloatWidthOperands(v, a, b) ? RoundExactSumToInt16(a, b, done) : 0;
  return done ? r : RoundToInt16AsWritten(v);
}

// StoreFloat(p x c + q x s) and RoundExtendedToInt16(p x c + h) of floats,
// taken from the floats themselves: their products are exact doubles (48
// bits, exponents within +-300), so StoreFloatOfExactSum and
// RoundExactSumToInt16 apply as to the held sums, without the round trip
// through the integer form's fields. What they leave (results outside the
// float's normal range or 16 bits, infinities, NaN) goes the integer way.
inline float StoreSoftSumOfProducts(float p, float c, float q, float s) {
  bool done = false;
  const float f = StoreFloatOfExactSum(static_cast<double>(p) * c, static_cast<double>(q) * s, done);
  return done ? f : StoreFloatAsWritten(SoftExtended(p) * c + SoftExtended(q) * s);
}
inline int16_t RoundSoftProductSumToInt16(float p, float c, float h) {
  bool done = false;
  const int16_t r = RoundExactSumToInt16(static_cast<double>(p) * c, static_cast<double>(h), done);
  return done ? r : RoundToInt16AsWritten(SoftExtended(p) * c + SoftExtended(h));
}

// RoundExtendedToInt16 of an extended value v known only as a double d with
// |v - d| <= bound: where no half-integer lies within bound of d (and d is
// well inside the 16-bit range), v rounds to d's nearest integer, since no
// tie or boundary lies between them, whatever roundings made v. False where
// d cannot tell; the caller then takes the integer form.
inline double MagnitudeOf(double v) { return v < 0 ? -v : v; }
inline bool RoundNearDoubleToInt16(double d, double bound, int16_t& out) {
  if (!(d > -32767.0 && d < 32766.0)) return false;  // NaN too
  const double nearest = __builtin_rint(d);
  const double off = d - nearest;  // exact, in [-1/2, 1/2]
  if (!(0.5 - MagnitudeOf(off) > bound)) return false;
  out = static_cast<int16_t>(WholeNumberToInt32(nearest));
  return true;
}

// RoundExtendedToInt16(((a + b) + c) / count x scale + scale) with every
// step rounded to 64 bits: the light-map position of a face's mean normal.
// Through double precision, where that decides it. With A = |a| + |b| + |c|,
// the sums are within 2.01 u A of the exact a + b + c (u the unit roundoff,
// 2^-53 for double, 2^-64 for the extended steps), and the quotient,
// product and sum each add u of their own magnitude, so each way ends
// within 4.03 u A |scale / count| + u |result| of the exact value (no step
// leaves the normal range: floats over an integer count, times a 16-bit
// integer). 2^-50 (A |scale / count| + |d|) covers both ways with room for
// the rounding of the bound itself.
inline bool RoundScaledMeanToInt16(float a, float b, float c, int32_t count, int16_t scale, int16_t& out) {
  if (count == 0) return false;
  const double k = scale, n = count;
  const double d = ((static_cast<double>(a) + b) + c) / n * k + k;
  const double magnitude = MagnitudeOf(a) + MagnitudeOf(b) + MagnitudeOf(c);
  if (!(magnitude < 0x1p120)) return false;  // NaN or infinite among them
  return RoundNearDoubleToInt16(d, 0x1p-50 * (magnitude * MagnitudeOf(k / n) + MagnitudeOf(d)), out);
}

// RoundExtendedToInt16(c x scale + scale), a map axis of a normal: the
// product is exact in both ways, the sum off by at most u of its own size.
inline bool RoundScaledAxisToInt16(float c, int16_t scale, int16_t& out) {
  const double k = scale;
  const double d = static_cast<double>(c) * k + k;
  return RoundNearDoubleToInt16(d, 0x1p-51 * (MagnitudeOf(d) + 1.0), out);
}
