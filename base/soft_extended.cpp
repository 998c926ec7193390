// Built where unsigned __int128 exists; the 32-bit x86 targets compute
// extended precision in the x87 unit and need none of it.
#if defined(__SIZEOF_INT128__)
#include "base/soft_extended.h"

#include "base/arc_tangent.h"

#include <cmath>
#include <utility>

namespace {

using U128 = unsigned __int128;

constexpr uint64_t kTopBit = uint64_t{1} << 63;

int CountLeadingZeros128(U128 v) {
  const uint64_t high = static_cast<uint64_t>(v >> 64);
  return high != 0 ? CountLeadingZeros(high) : 64 + CountLeadingZeros(static_cast<uint64_t>(v));
}

// Shifts by a variable count on the two halves: WebAssembly has no 128-bit
// shift, and the library calls that stand in for it cost more than the rest.
inline U128 Join(uint64_t high, uint64_t low) { return U128{high} << 64 | low; }
inline uint64_t High(U128 v) { return static_cast<uint64_t>(v >> 64); }
inline uint64_t Low(U128 v) { return static_cast<uint64_t>(v); }

U128 ShiftLeft(U128 v, int shift) {  // 0 <= shift < 128
  if (shift == 0) return v;
  if (shift >= 64) return Join(Low(v) << (shift - 64), 0);
  return Join(High(v) << shift | Low(v) >> (64 - shift), Low(v) << shift);
}

// v >> shift, with every bit shifted out kept as a set lowest bit ("sticky"),
// so that rounding still sees that something was below.
U128 ShiftRightSticky(U128 v, int shift) {
  if (shift <= 0) return v;
  if (shift >= 128) return v != 0 ? 1 : 0;
  uint64_t high = High(v), low = Low(v);
  bool lost;
  if (shift >= 64) {
    lost = low != 0 || (shift > 64 && (high << (128 - shift)) != 0);
    low = shift == 64 ? high : high >> (shift - 64);
    high = 0;
  } else {
    lost = (low << (64 - shift)) != 0;
    low = low >> shift | high << (64 - shift);
    high >>= shift;
  }
  return Join(high, low | (lost ? 1 : 0));
}

// The full product of two significands: in WebAssembly by 32-bit pieces
// (soft_extended.h), elsewhere the processor's.
U128 MultiplyWide(uint64_t a, uint64_t b) {
#if defined(__wasm__)
  const WideProduct p = MultiplyInPieces(a, b);
  return Join(p.high, p.low);
#else
  return U128{a} * b;
#endif
}

// floor(n x 2^95 / d) but for its last 32 bits, which are left 0, and
// whether anything (those bits or a remainder) lies below, for d of at most
// 32 significant bits (the top one set); enough to round to 64 bits. It is
// schoolbook division in base 2^32: each step divides less than 2^64, one
// 64-bit division, where the general 128-bit quotient is a library call's
// bit loop in WebAssembly.
U128 DivideByNarrow(uint64_t n, uint64_t d, bool& sticky) {
  // n x 2^95 = (n >> 1) x 2^96 + (n & 1) x 2^95: the digits below; the
  // first quotient digit, (n >> 1) >> 32 over d >= 2^31, is 0.
  const uint64_t half = n >> 1;
  const uint64_t digits[3] = {half & 0xFFFFFFFFu, (n & 1) << 31, 0};
  uint64_t remainder = half >> 32;
  uint64_t quotient[3];
  for (int i = 0; i < 3; ++i) {
    const uint64_t current = remainder << 32 | digits[i];
    quotient[i] = current / d;
    remainder = current - quotient[i] * d;
  }
  sticky = remainder != 0;  // the last digit is 0 exactly when this is
  return Join(quotient[0] << 32 | quotient[1], quotient[2] << 32);
}

// The unit's default NaN ("real indefinite"): negative, quiet, no payload.
SoftExtended DefaultNaN() {
  SoftExtended r;
  r.kind = ExtendedKind::kNaN;
  r.negative = true;
  r.significand = kTopBit | kTopBit >> 1;
  return r;
}

SoftExtended Infinity(bool negative) {
  SoftExtended r;
  r.kind = ExtendedKind::kInfinite;
  r.negative = negative;
  r.significand = kTopBit;
  return r;
}

SoftExtended Zero(bool negative) {
  SoftExtended r;
  r.negative = negative;
  return r;
}

// With two NaN operands the unit returns the one of larger significand
// (the positive one of equal significands), made quiet.
SoftExtended PropagateNaN(SoftExtended a, SoftExtended b) {
  a.significand |= kTopBit >> 1;
  b.significand |= kTopBit >> 1;
  if (a.kind != ExtendedKind::kNaN) return b;
  if (b.kind != ExtendedKind::kNaN) return a;
  if (a.significand != b.significand) return a.significand > b.significand ? a : b;
  return a.negative ? b : a;
}

// Rounds m x 2^(exponent - 127), m's top bit set, to the 80-bit format:
// 64 significant bits, fewer below the normal range, infinity above it.
// `sticky` says whether non-zero bits lie below m.
SoftExtended RoundToExtended(bool negative, int32_t exponent, U128 m, bool sticky) {
  if (exponent >= kSoftExtendedMinExponent) {  // the normal range: the high half is kept
    uint64_t kept = High(m);
    const uint64_t rest = Low(m);
    if ((rest >> 63) != 0 && ((rest << 1) != 0 || sticky || (kept & 1) != 0)) {
      if (++kept == 0) {
        kept = kTopBit;
        ++exponent;
      }
    }
    if (exponent > kSoftExtendedMaxExponent) return Infinity(negative);
    return MakeSoftExtended(kept, exponent, negative);
  }
  int drop = 64;
  if (exponent < kSoftExtendedMinExponent) drop += kSoftExtendedMinExponent - exponent;
  uint64_t kept;
  bool half, below;
  if (drop <= 127) {
    kept = static_cast<uint64_t>(m >> drop);
    half = (m >> (drop - 1) & 1) != 0;
    below = (m & ((U128{1} << (drop - 1)) - 1)) != 0;
  } else {
    kept = 0;
    half = drop == 128 && (m >> 127) != 0;
    below = drop == 128 ? (m & ((U128{1} << 127) - 1)) != 0 : m != 0;
  }
  below = below || sticky;
  // value = kept x 2^scale before rounding
  int32_t scale = exponent - 127 + drop;
  if (half && (below || (kept & 1) != 0)) {
    if (kept == ~uint64_t{0}) {
      kept = kTopBit;
      ++scale;
    } else {
      ++kept;
    }
  }
  if (kept == 0) return Zero(negative);
  const int shift = CountLeadingZeros(kept);
  const int32_t resultExponent = scale + 63 - shift;
  if (resultExponent > kSoftExtendedMaxExponent) return Infinity(negative);
  return MakeSoftExtended(kept << shift, resultExponent, negative);
}

SoftExtended AddMagnitudes(SoftExtended a, SoftExtended b, bool subtract) {
  if (MagnitudeBelow(a, b)) std::swap(a, b);  // the sign is the larger's
  // The larger's leading bit at 126 leaves room for the carry; 63 bits
  // below the smaller's last bit, plus the sticky bit, decide the rounding.
  const U128 large = U128{a.significand} << 63;
  const U128 small = ShiftRightSticky(U128{b.significand} << 63, a.exponent - b.exponent);
  const U128 sum = subtract ? large - small : large + small;
  if (sum == 0) return Zero(false);  // x - x is +0 when rounding to nearest
  const int zeros = CountLeadingZeros128(sum);
  return RoundToExtended(a.negative, a.exponent + 1 - zeros, ShiftLeft(sum, zeros), false);
}

}  // namespace

SoftExtended AddInGeneral(SoftExtended a, SoftExtended b, bool bNegative) {
  if (a.kind == ExtendedKind::kNaN || b.kind == ExtendedKind::kNaN) return PropagateNaN(a, b);
  b.negative = bNegative;
  if (a.kind == ExtendedKind::kInfinite || b.kind == ExtendedKind::kInfinite) {
    if (a.kind == ExtendedKind::kInfinite && b.kind == ExtendedKind::kInfinite && a.negative != b.negative)
      return DefaultNaN();
    return a.kind == ExtendedKind::kInfinite ? a : b;
  }
  if (b.kind == ExtendedKind::kZero) return a.kind == ExtendedKind::kZero ? Zero(a.negative && b.negative) : a;
  if (a.kind == ExtendedKind::kZero) return b;
  return AddMagnitudes(a, b, a.negative != b.negative);
}

namespace {

// Integer square root of n in [2^126, 2^128), and n - root^2.
uint64_t IntegerSquareRoot(U128 n, U128& remainder) {
  const double estimate = std::sqrt(static_cast<double>(n));
  uint64_t root = estimate >= 18446744073709551615.0 ? ~uint64_t{0} : static_cast<uint64_t>(estimate);
  // One Newton step from 53 good bits gives all 64 but the last.
  const U128 step = (U128{root} + n / root) >> 1;
  root = step > ~uint64_t{0} ? ~uint64_t{0} : static_cast<uint64_t>(step);
  while (U128{root} * root > n) --root;
  U128 rest = n - U128{root} * root;
  while (rest > 2 * U128{root}) {
    rest -= 2 * U128{root} + 1;
    ++root;
  }
  remainder = rest;
  return root;
}

// Rounds the significand of a finite non-zero value to `precision` bits for
// a binary format whose normal exponents start at minExponent; returns the
// rounded magnitude as an integer count of units of 2^unitExponent.
struct RoundedSignificand {
  uint64_t units;
  int32_t unitExponent;
};
RoundedSignificand RoundSignificand(SoftExtended v, int precision, int32_t minExponent) {
  int drop = 64 - precision;
  if (v.exponent < minExponent) drop += minExponent - v.exponent;
  uint64_t kept = drop >= 64 ? 0 : v.significand >> drop;
  const bool half = drop >= 1 && drop <= 64 && (v.significand >> (drop - 1) & 1) != 0;
  const bool below = drop >= 65 ? true : drop >= 2 && (v.significand & ((uint64_t{1} << (drop - 1)) - 1)) != 0;
  if (half && (below || (kept & 1) != 0)) ++kept;
  return {kept, v.exponent - 63 + drop};
}

}  // namespace

SoftExtended MultiplyInGeneral(SoftExtended a, SoftExtended b) {
  if (a.kind == ExtendedKind::kNaN || b.kind == ExtendedKind::kNaN) return PropagateNaN(a, b);
  const bool negative = a.negative != b.negative;
  if (a.kind == ExtendedKind::kInfinite || b.kind == ExtendedKind::kInfinite) {
    if (a.kind == ExtendedKind::kZero || b.kind == ExtendedKind::kZero) return DefaultNaN();
    return Infinity(negative);
  }
  if (a.kind == ExtendedKind::kZero || b.kind == ExtendedKind::kZero) return Zero(negative);
  const U128 product = MultiplyWide(a.significand, b.significand);  // in [2^126, 2^128)
  const int zeros = CountLeadingZeros128(product);
  return RoundToExtended(negative, a.exponent + b.exponent + 1 - zeros, zeros != 0 ? product << 1 : product, false);
}

SoftExtended operator/(SoftExtended a, SoftExtended b) {
  if (a.kind == ExtendedKind::kNaN || b.kind == ExtendedKind::kNaN) return PropagateNaN(a, b);
  const bool negative = a.negative != b.negative;
  if (a.kind == ExtendedKind::kInfinite) return b.kind == ExtendedKind::kInfinite ? DefaultNaN() : Infinity(negative);
  if (b.kind == ExtendedKind::kInfinite) return Zero(negative);
  if (b.kind == ExtendedKind::kZero) return a.kind == ExtendedKind::kZero ? DefaultNaN() : Infinity(negative);
  if (a.kind == ExtendedKind::kZero) return Zero(negative);
  // floor(2^127 a / b), 127 or 128 bits, and the remainder as the sticky bit.
  bool sticky;
  U128 quotient;
  constexpr uint64_t kBelow32Bits = 0xFFFFFFFFu;
  if ((b.significand & kBelow32Bits) == 0) {  // small integers: the face means divide by 3
    quotient = DivideByNarrow(a.significand, b.significand >> 32, sticky);
  } else {
    // 2^64 a / b has 64 or 65 bits; 63 more from the remainder.
    const U128 numerator = U128{a.significand} << 64;
    const U128 high = numerator / b.significand;
    const U128 rest = numerator % b.significand;
    const U128 low = (rest << 63) / b.significand;
    sticky = (rest << 63) % b.significand != 0;
    quotient = high << 63 | low;
  }
  const int zeros = CountLeadingZeros128(quotient);
  return RoundToExtended(negative, a.exponent - b.exponent - zeros, zeros != 0 ? quotient << 1 : quotient, sticky);
}

bool operator==(SoftExtended a, SoftExtended b) {
  if (a.kind == ExtendedKind::kNaN || b.kind == ExtendedKind::kNaN) return false;
  if (a.kind == ExtendedKind::kZero && b.kind == ExtendedKind::kZero) return true;
  return a.kind == b.kind && a.negative == b.negative && a.exponent == b.exponent && a.significand == b.significand;
}

bool operator<(SoftExtended a, SoftExtended b) {
  if (a.kind == ExtendedKind::kNaN || b.kind == ExtendedKind::kNaN) return false;
  if (a == b) return false;
  if (a.kind == ExtendedKind::kZero) return !b.negative;
  if (b.kind == ExtendedKind::kZero) return a.negative;
  if (a.negative != b.negative) return a.negative;
  // Same sign, different values: compare magnitudes, infinity above all.
  bool aBelow;
  if (a.kind == ExtendedKind::kInfinite)
    aBelow = false;
  else if (b.kind == ExtendedKind::kInfinite)
    aBelow = true;
  else
    aBelow = MagnitudeBelow(a, b);
  return a.negative ? !aBelow : aBelow;
}

SoftExtended SquareRoot(SoftExtended v) {
  if (v.kind == ExtendedKind::kNaN) return PropagateNaN(v, v);
  if (v.kind == ExtendedKind::kZero) return v;
  if (v.negative) return DefaultNaN();
  if (v.kind == ExtendedKind::kInfinite) return v;
  // v = n x 2^(2k) with n in [2^126, 2^128): shift by 63 or 64 to make the
  // power even.
  const int32_t power = v.exponent - 63;
  const int shift = (power - 63) % 2 == 0 ? 63 : 64;
  const U128 n = U128{v.significand} << shift;
  U128 remainder;
  const uint64_t root = IntegerSquareRoot(n, remainder);
  // No square root of a 64-bit value lies halfway between two: it rounds up
  // exactly when n > (root + 1/2)^2, that is remainder > root.
  const U128 m = U128{root} << 64 | (remainder > root ? U128{kTopBit} : 0) | (remainder != 0 ? 1 : 0);
  return RoundToExtended(false, 63 + (power - shift) / 2, m, false);
}

SoftExtended ScaleByPowerOfTwo(SoftExtended v, int power) {
  if (v.kind != ExtendedKind::kFinite) return v;
  return RoundToExtended(v.negative, v.exponent + power, U128{v.significand} << 64, false);
}

float StoreFloatInGeneral(SoftExtended v) {
  const uint32_t sign = v.negative ? 0x80000000u : 0;
  switch (v.kind) {
    case ExtendedKind::kZero: return BitCast<float>(sign);
    case ExtendedKind::kInfinite: return BitCast<float>(sign | 0x7F800000u);
    case ExtendedKind::kNaN:
      return BitCast<float>(sign | 0x7FC00000u | static_cast<uint32_t>(v.significand >> 40 & 0x3FFFFF));
    case ExtendedKind::kFinite: break;
  }
  const RoundedSignificand r = RoundSignificand(v, 24, -126);
  if (r.units == 0) return BitCast<float>(sign);
  // units x 2^unitExponent, with units < 2^25 after rounding.
  const int width = 64 - CountLeadingZeros(r.units);
  const int32_t exponent = r.unitExponent + width - 1;
  if (exponent > 127) return BitCast<float>(sign | 0x7F800000u);
  if (exponent < -126) return BitCast<float>(sign | static_cast<uint32_t>(r.units));  // subnormal
  // A carry out of the top leaves a power of two of 25 bits.
  const uint64_t fraction = (width > 24 ? r.units >> (width - 24) : r.units << (24 - width)) & 0x7FFFFF;
  return BitCast<float>(sign | static_cast<uint32_t>(exponent + 127) << 23 | static_cast<uint32_t>(fraction));
}

double RoundToDouble(SoftExtended v) {
  const uint64_t sign = v.negative ? uint64_t{1} << 63 : 0;
  switch (v.kind) {
    case ExtendedKind::kZero: return BitCast<double>(sign);
    case ExtendedKind::kInfinite: return BitCast<double>(sign | 0x7FF0000000000000u);
    case ExtendedKind::kNaN:
      return BitCast<double>(sign | 0x7FF8000000000000u | (v.significand >> 11 & 0x7FFFFFFFFFFFFu));
    case ExtendedKind::kFinite: break;
  }
  const RoundedSignificand r = RoundSignificand(v, 53, -1022);
  if (r.units == 0) return BitCast<double>(sign);
  const int width = 64 - CountLeadingZeros(r.units);
  const int32_t exponent = r.unitExponent + width - 1;
  if (exponent > 1023) return BitCast<double>(sign | 0x7FF0000000000000u);
  if (exponent < -1022) return BitCast<double>(sign | r.units);
  const uint64_t fraction = (width > 53 ? r.units >> (width - 53) : r.units << (53 - width)) & 0xFFFFFFFFFFFFFu;
  return BitCast<double>(sign | static_cast<uint64_t>(exponent + 1023) << 52 | fraction);
}

int64_t RoundToInteger(SoftExtended v) {
  if (v.kind != ExtendedKind::kFinite) return 0;
  // The integer grid is 2^0: round to 64 - (63 - exponent) bits.
  if (v.exponent < -1) return 0;  // below 1/2
  const int drop = 63 - v.exponent;
  uint64_t kept = drop >= 64 ? 0 : drop <= 0 ? v.significand : v.significand >> drop;
  if (drop >= 1 && drop <= 64) {
    const bool half = (v.significand >> (drop - 1) & 1) != 0;
    const bool below = drop >= 2 && (v.significand & ((uint64_t{1} << (drop - 1)) - 1)) != 0;
    if (half && (below || (kept & 1) != 0)) ++kept;
  }
  const int64_t magnitude = static_cast<int64_t>(kept);
  return v.negative ? -magnitude : magnitude;
}

SoftExtended Cosine(SoftExtended v) { return std::cos(RoundToDouble(v)); }
SoftExtended Sine(SoftExtended v) { return std::sin(RoundToDouble(v)); }

// The special cases of NaN are the unit's; ArcTangent2OfNumbers does the rest.
SoftExtended ArcTangent2(SoftExtended y, SoftExtended x) {
  if (y.kind == ExtendedKind::kNaN || x.kind == ExtendedKind::kNaN) return PropagateNaN(y, x);
  return ArcTangent2OfNumbers(y, x);
}

#endif  // __SIZEOF_INT128__
