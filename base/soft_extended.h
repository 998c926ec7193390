#pragma once
// The x87 80-bit extended format computed with integers, for targets whose
// long double is something else (WebAssembly's is 128-bit, ARM's 64-bit).
// Values are those of the 80-bit format: a 64-bit significand, the 15-bit
// exponent's range, gradual underflow below it. Every operation rounds once
// to nearest, ties to even, as the x87 unit does at 64-bit precision, so a
// result rounded on to float or to an integer afterwards is the x87 one.
#include <cstdint>

#if !defined(__SIZEOF_INT128__)
#error "the integer extended-precision form needs unsigned __int128"
#endif

// std::bit_cast and std::countl_zero, which not every library here has yet.
template <typename To, typename From>
constexpr To BitCast(From v) {
  return __builtin_bit_cast(To, v);
}
constexpr int CountLeadingZeros(uint64_t v) { return v == 0 ? 64 : __builtin_clzll(v); }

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
  constexpr SoftExtended(float v) : SoftExtended(static_cast<double>(v)) {}  // NOLINT
  constexpr SoftExtended(int32_t v) : SoftExtended(static_cast<int64_t>(v)) {}  // NOLINT
  constexpr SoftExtended(uint32_t v) : SoftExtended(static_cast<uint64_t>(v)) {}  // NOLINT
  constexpr SoftExtended(int64_t v);   // NOLINT
  constexpr SoftExtended(uint64_t v);  // NOLINT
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

SoftExtended operator+(SoftExtended a, SoftExtended b);
SoftExtended operator-(SoftExtended a, SoftExtended b);
SoftExtended operator*(SoftExtended a, SoftExtended b);
SoftExtended operator/(SoftExtended a, SoftExtended b);
SoftExtended operator-(SoftExtended a);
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
inline bool IsFinite(SoftExtended v) { return v.kind == ExtendedKind::kZero || v.kind == ExtendedKind::kFinite; }
inline bool IsZero(SoftExtended v) { return v.kind == ExtendedKind::kZero; }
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

float StoreFloat(SoftExtended v);    // round to nearest even, as the store of the unit
double RoundToDouble(SoftExtended v);
// Nearest integer, ties to even, for |v| < 2^63 (checked by the caller).
int64_t RoundToInteger(SoftExtended v);
