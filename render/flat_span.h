#pragma once
// Render mode 0: every pixel of a face takes the face colour (its fourth
// byte forced on) where it is nearer than the depth already there. Edge x is
// 24.8; depth is 16.16, entered exactly and stepped by truncating slopes.
#include "render/edge_walk.h"
#include "render/fill_face.h"
#include "scene/state.h"

// Quantities of the flat walk and span: 0 = x in 24.8, then depth in 16.16.
enum FlatQuantity { kFlatDepth = 1, kFlatCount = 2 };
using FlatEnd = EdgeValues<kFlatCount>;
using FlatSpan = SpanSetup<kFlatCount>;

struct FlatRule : DefaultFillRule {
  static constexpr int kCount = kFlatCount;
  static constexpr int kDepth = kFlatDepth;
  static constexpr FaceOrder kOrder = FaceOrder::kRowByRow;
  static constexpr bool kShortSpansScalar = false;

  // Depth is 16.16 here, the only filler that keeps 16 fraction bits; edge x
  // stays 24.8.
  static int32_t Enter(int i, int16_t v) { return EnterFixed(v, i == kFlatDepth ? kFrac16_16 : kFrac24_8); }
  static int32_t EdgeSlope(int i, int16_t delta, int16_t dy) {
    return TruncatingSlope(delta, dy, i == kFlatDepth ? kFrac16_16 : kFrac24_8);
  }

  uint32_t pixel;  // the face colour, fourth byte on

  uint32_t Pixel(const int32_t* /*q*/) const { return pixel; }
  template <class L>
  typename L::I32 Pixels(const typename L::I32* /*q*/, typename L::I32 /*pass*/) const {
    return L::Splat(static_cast<int32_t>(pixel));
  }
};
