#pragma once
// The type of every extended-precision step. On x86 it is the x87 unit's
// 80-bit long double; elsewhere (WebAssembly, ARM), or with
// ORBIS_PORTABLE_EXTENDED defined, it is the integer form of the same format,
// which gives the same bits.
#include <cfloat>
#include <cmath>
#include <cstdint>

#if !defined(ORBIS_PORTABLE_EXTENDED) && LDBL_MANT_DIG == 64 && (defined(__i386__) || defined(__x86_64__))
#define ORBIS_X87_EXTENDED 1
#else
#define ORBIS_X87_EXTENDED 0
#endif

#include "base/arc_tangent.h"
#if defined(__SIZEOF_INT128__)
#include "base/soft_extended.h"
#endif

#if ORBIS_X87_EXTENDED
using Extended = long double;

inline long double SquareRoot(long double v) { return sqrtl(v); }
// Not the unit's fpatan (atan2l): see base/arc_tangent.h.
inline long double ArcTangent2(long double y, long double x) {
  if (std::isnan(y) || std::isnan(x)) return y + x;
  return ArcTangent2OfNumbers(y, x);
}
inline long double Cosine(long double v) { return cosl(v); }
inline long double Sine(long double v) { return sinl(v); }
inline long double AbsoluteValue(long double v) { return fabsl(v); }
inline long double LargerOf(long double a, long double b) { return std::fmax(a, b); }
inline bool IsFinite(long double v) { return std::isfinite(v); }
inline int ExponentOf(long double v) { return ilogbl(v); }  // of a finite non-zero value
inline long double ScaleByPowerOfTwo(long double v, int power) { return ldexpl(v, power); }
// Round once to a 32-bit float, where a value is stored.
inline float StoreFloat(long double v) { return static_cast<float>(v); }
// rintl rounds as nearbyintl does in the default mode but skips the saving
// and restoring of the floating-point environment (about 40 times faster);
// the only difference, the inexact flag, is never read.
inline int64_t RoundToInteger(long double v) { return static_cast<int64_t>(std::rintl(v)); }

// significand x 2^(exponent - 63): a constant given to all 64 bits.
inline long double MakeExtended(uint64_t significand, int32_t exponent) {
  return std::ldexp(static_cast<long double>(significand), exponent - 63);
}

// p x c + q x s of floats, stored to float: the products are exact in
// extended precision, the sum rounded once to it, then to float.
inline float StoreSumOfProducts(float p, float c, float q, float s) {
  return StoreFloat(static_cast<long double>(p) * c + static_cast<long double>(q) * s);
}
#else
using Extended = SoftExtended;

inline SoftExtended MakeExtended(uint64_t significand, int32_t exponent) {
  return MakeSoftExtended(significand, exponent);
}

inline float StoreSumOfProducts(float p, float c, float q, float s) { return StoreSoftSumOfProducts(p, c, q, s); }
#endif
