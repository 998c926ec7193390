#pragma once
// Render mode 1: blue, green and red interpolated from the vertex colours,
// each pixel taking the whole part of each (clamped to a byte) where it is
// nearer than the depth already there. Edge x, depth and the three colours
// are 24.8; the span starts each colour from its whole part.
#include "render/edge_walk.h"
#include "render/fill_face.h"
#include "scene/state.h"

// Quantities of the Gouraud walk and span: 0 = x, then depth, blue, green,
// red, all 24.8.
enum GouraudQuantity { kGouraudDepth = 1, kGouraudBlue = 2, kGouraudGreen = 3, kGouraudRed = 4, kGouraudCount = 5 };
using GouraudEnd = EdgeValues<kGouraudCount>;
using GouraudSpan = SpanSetup<kGouraudCount>;

struct GouraudRule : DefaultFillRule {
  static constexpr int kCount = kGouraudCount;
  static constexpr int kDepth = kGouraudDepth;
  static constexpr FaceOrder kOrder = FaceOrder::kRowByRow;
  static constexpr bool kShortSpansScalar = false;

  // The span sees each colour as a whole number: the edge's fraction is
  // dropped at every row, and the span restarts from whole x 256. Its clip
  // advance keeps only the whole part too, floored (toward minus infinity).
  static constexpr int32_t kWholeMask = ~0xFF;  // drops the 8 fraction bits of a 24.8 value
  static int32_t SpanEntry(int i, int32_t q) { return i >= kGouraudBlue ? (q & kWholeMask) : q; }
  static int32_t ClipAdvance(int i, int32_t value, int32_t step, int32_t n) {
    if (i < kGouraudBlue) return AdvanceFixed(value, step, n);
    return WrapAdd32(value, WrapMul32(step, n) & kWholeMask);
  }

  uint32_t Pixel(const int32_t* q) const {
    return ChannelByte(q[kGouraudBlue]) | ChannelByte(q[kGouraudGreen]) << 8 | ChannelByte(q[kGouraudRed]) << 16 |
           kFourthByte;
  }
  // The saturating narrowing of PackPixels clamps each channel as ChannelByte does.
  template <class L>
  typename L::I32 Pixels(const typename L::I32* q, typename L::I32 /*pass*/) const {
    return L::PackPixels(L::template ShiftRightArith<kFrac24_8>(q[kGouraudBlue]),
                         L::template ShiftRightArith<kFrac24_8>(q[kGouraudGreen]),
                         L::template ShiftRightArith<kFrac24_8>(q[kGouraudRed]), L::Splat(255));
  }
};
