#pragma once
// Conversions and wrapping arithmetic with one fixed rounding on every build.
// Integer conversions round to nearest, ties to even (the default rounding
// mode), never by a cast; signed wrap-around goes through unsigned arithmetic
// because signed overflow is undefined behaviour.
#if defined(__i386__) || defined(__x86_64__) || defined(__EMSCRIPTEN__)
#include <emmintrin.h>
#endif

#include <cmath>
#include <cstdint>

#include "base/extended.h"

// The rounded value within int32 as an integer. The x87 type passes through
// a double, where the whole number is exact: the SSE2 conversion from double
// needs no switch of the x87 rounding mode, which converting a long double
// does on processors without SSE3's truncating store (a pipeline flush,
// twice per conversion).
inline int32_t RoundWithinInt32(long double v) { return static_cast<int32_t>(static_cast<double>(std::rintl(v))); }
template <typename E>
inline int32_t RoundWithinInt32(E v) {
  return static_cast<int32_t>(RoundToInteger(v));
}

// Round to the nearest integer, ties to even. A value outside the signed
// 16-bit range, or NaN, becomes -32768: the x87 unit's 16-bit integer store
// gives that for an unrepresentable value, and every build keeps that rule.
template <typename E>
inline int16_t RoundExtendedToInt16(E v) {
  if (!(v > -32768.5 && v < 32767.5)) return INT16_MIN;
  return static_cast<int16_t>(RoundWithinInt32(v));
}

// Round to the nearest integer, ties to even; outside int32 or NaN gives
// INT32_MIN (the processor's "integer indefinite" result).
template <typename E>
inline int32_t RoundExtendedToInt32(E v) {
  if (!(v > -2147483648.5 && v < 2147483647.5)) return INT32_MIN;
  return static_cast<int32_t>(RoundWithinInt32(v));
}

#if defined(__SIZEOF_INT128__)
// The same rules spelt out on the integer form's fields, with no comparison
// of whole values.
inline int16_t RoundExtendedToInt16(SoftExtended v) { return RoundWithinSigned<int16_t, 16>(v); }
inline int32_t RoundExtendedToInt32(SoftExtended v) { return RoundWithinSigned<int32_t, 32>(v); }
// A held sum (soft_extended.h) the shorter way, where it can.
template <typename Second>
[[gnu::always_inline]] inline int16_t RoundExtendedToInt16(const SoftSum<Second>& v) {
  return RoundSumToInt16(v);
}
template <typename Second>
[[gnu::always_inline]] inline int16_t RoundToInt16(const SoftSum<Second>& v) {
  return RoundSumToInt16(v);
}
#endif

inline int16_t RoundToInt16(Extended v) { return RoundExtendedToInt16(v); }
inline int32_t RoundToInt32(Extended v) { return RoundExtendedToInt32(v); }
// RoundToInt16(p x c + h) of floats: the product exact in extended
// precision, the sum rounded once to it.
inline int16_t RoundProductSumToInt16(float p, float c, float h) {
#if ORBIS_X87_EXTENDED
  return RoundToInt16(static_cast<long double>(p) * c + h);
#else
  return RoundSoftProductSumToInt16(p, c, h);
#endif
}

#if ORBIS_X87_EXTENDED && defined(__SIZEOF_INT128__)
// The integer form beside the x87 one, for the tests that compare them.
inline int16_t RoundToInt16(SoftExtended v) { return RoundExtendedToInt16(v); }
inline int32_t RoundToInt32(SoftExtended v) { return RoundExtendedToInt32(v); }
#endif

// Single-precision form, for the per-pixel and per-edge increments that are
// computed in float: the float is rounded to an integer, ties to even. The
// SSE conversion does exactly that in the default rounding mode and yields
// INT32_MIN out of range or for NaN; it runs once per span, where a checked
// nearbyintf cost a good part of the span's setup.
#if !defined(__i386__) && !defined(__x86_64__)
// WebAssembly has no such instruction (its SSE header takes a library call),
// and ARM's conversion saturates: the same rule from their own rounding to
// nearest even (f32.nearest, frintn).
inline int32_t RoundFloatToInt32(float v) {
  const float r = __builtin_rintf(v);
  if (!(r >= -2147483648.0f && r < 2147483648.0f)) return INT32_MIN;
  return WholeNumberToInt32(r);
}
#else
inline int32_t RoundFloatToInt32(float v) { return _mm_cvtss_si32(_mm_set_ss(v)); }
#endif

// Truncation toward zero of a double, with the SSE conversion's rule: out of
// range or NaN gives INT32_MIN. In WebAssembly that conversion is a library
// call, and ARM's saturates, so the rule is spelt out.
inline int32_t TruncateToInt32(double v) {
#if !defined(__i386__) && !defined(__x86_64__)
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return WholeNumberToInt32(__builtin_trunc(v));
#else
  return _mm_cvttsd_si32(_mm_set_sd(v));
#endif
}

inline int32_t WrapAdd32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapMul32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// 16-bit difference b - a, wrapping modulo 2^16 (a vertex difference is a 16-bit quantity).
inline int16_t WrapSub16(int32_t b, int32_t a) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(b) - static_cast<uint32_t>(a)));
}

// Signed division truncating toward zero that cannot trap: a zero divisor
// gives 0 and INT32_MIN / -1 gives INT32_MIN.
inline int32_t DivTrunc32(int32_t n, int32_t d) {
  if (d == 0) return 0;
  if (d == -1) return WrapSub32(0, n);
  return n / d;
}
