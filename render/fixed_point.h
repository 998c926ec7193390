#pragma once
// The fixed-point rules every filler shares.
//
//   Fixed24_8   value x 256 in a signed 32-bit word: edge x, every interpolated
//               attribute, and depth in every mode but the flat one.
//   Fixed16_16  value x 65536: depth of the flat filler only.
//
// Vertex values are signed 16-bit, so an exact entry never leaves 32 bits
// (32767 x 65536 < 2^31). Sums and slope products wrap in 32 bits (the
// pictures depend on that wrap at extreme zoom), through unsigned arithmetic
// so the wrap is defined.

#include <algorithm>
#include <cstdint>

#include "render/span_slope.h"
#include "base/numeric.h"

using Fixed24_8 = int32_t;
using Fixed16_16 = int32_t;

constexpr int kFrac24_8 = 8;
constexpr int kFrac16_16 = 16;
static_assert(sizeof(Fixed24_8) == 4 && sizeof(Fixed16_16) == 4);

// Exact entry of a vertex value: v x 2^frac, fraction zero.
constexpr int32_t EnterFixed(int32_t v, int frac) { return static_cast<int32_t>(static_cast<uint32_t>(v) << frac); }

// Position to pixel column or texel row/column: arithmetic shift, so -0.5 floors to -1.
constexpr int32_t FloorFixed(int32_t q) { return q >> kFrac24_8; }

// DivTrunc32 for a 16-bit divisor, through a double division, which runs
// several at a time where the integer divider takes them one by one. It is
// exact: a quotient that is not a whole number lies at least 1/|d| >= 2^-15
// from every whole number, and its double rounding error is below 2^-22.
// The truncating conversion yields INT32_MIN for 2^31 (INT32_MIN / -1).
inline int32_t DivTruncBy16(int32_t n, int16_t d) {
  if (d == 0) return 0;
  return TruncateToInt32(static_cast<double>(n) / d);
}

// Per-row slope of an edge: (delta x 2^frac) / dy, truncating toward zero.
// delta and dy are 16-bit differences; a zero dy gives a zero slope. The
// quotient is DivTruncBy16's, by the span slope's reciprocal form
// (render/span_slope.h): a face's setup waits on no division.
inline int32_t TruncatingSlope(int16_t delta, int16_t dy, int frac) {
  return ReciprocalSpanSlope(0, EnterFixed(delta, frac), dy);
}

// Per-pixel slope across a span: (right - left) / width, truncating; the
// difference wraps in 32 bits and the width is the 16-bit span width.
inline int32_t TruncatingSpanSlope(int32_t left, int32_t right, int16_t width) {
  return DivTruncBy16(WrapSub32(right, left), width);
}

// Per-pixel increment rounded in single precision (modes 3, 6, 7): the wrapped
// integer difference, as a float, divided by the width, rounded to even.
inline int32_t RoundedSpanSlope(int32_t left, int32_t right, int16_t width) {
  if (width == 0) return 0;
  const float quotient = static_cast<float>(WrapSub32(right, left)) / static_cast<float>(width);
  return RoundFloatToInt32(quotient);
}

// Value after k steps of size d from q: exact, wrapping like the stepped sum.
inline int32_t AdvanceFixed(int32_t q, int32_t d, int32_t k) { return WrapAdd32(q, WrapMul32(d, k)); }

// A pixel's fourth byte where a mode sets it.
constexpr uint32_t kFourthByte = 0xFF000000u;

// A colour channel's byte: the whole part of its 24.8 value, clamped. It
// leaves 0..255 only after a left clip has floored it below 0 or with
// wrapped (extreme-zoom) values; the nearer bound is what the lanes'
// saturating narrowing gives too.
inline uint32_t ChannelByte(int32_t channel) { return static_cast<uint32_t>(std::clamp(FloorFixed(channel), 0, 255)); }

// Product of two colour bytes: floor(a x b / 256), so 255 x 255 gives 254.
// The shift by 8 (not a division by 255) is the hardware's cheap form.
constexpr uint32_t MultiplyColorBytes(uint32_t a, uint32_t b) { return (a * b) >> 8; }

// MultiplyColorBytes on each of the four bytes of two texels.
inline uint32_t MultiplyTexels(uint32_t s, uint32_t t) {
  uint32_t product = 0;
  for (int shift = 0; shift < 32; shift += 8)
    product |= MultiplyColorBytes((s >> shift) & 0xFFu, (t >> shift) & 0xFFu) << shift;
  return product;
}
