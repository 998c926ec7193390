#pragma once
// Render mode 7: the embossed spot light of mode 3 multiplied, byte by byte,
// by the stripe texel at the noise centre position. Edge x, depth, (u, v)
// and (mx, my) are 24.8; all six step along edges by the true quotient
// scaled by slopeScale and across spans by increments rounded in single
// precision.
#include "render/spot_fill.h"
#include "render/spot_lanes.h"

// Unlike every other filler, x and depth too step by slopeScale / dy, and
// every per-pixel increment, depth included, is rounded in single precision.
struct BumpSpotStripeRule : DefaultFillRule, SpotFill {
  static int32_t EdgeSlope(int /*i*/, int16_t delta, int16_t dy) { return QuotientScaledSlope(delta, dy); }
  static int32_t SpanSlope(int /*i*/, int32_t left, int32_t right, int16_t width) {
    return RoundedSpanSlope(left, right, width);
  }
#if ORBIS_SPAN_SLOPE_LANES
  static __m128i EdgeSlopeLanes(int /*first*/, __m128i delta, int16_t dy) { return QuotientScaledSlopes4(delta, dy); }
  static void SpanSlopes(const SpotEnd& left, const SpotEnd& right, int16_t width, int32_t step[kSpotCount]) {
    RoundedSpotSlopes(left, right, width, step);
  }
#endif

  const Image8& noise;
  const Image32& spotMap;
  const Image32& stripes;

  // Off the light map the pixel is black (all four bytes), whatever the
  // stripe holds: the product with a zero texel gives exactly that.
  uint32_t Pixel(const int32_t* q) const {
    const uint32_t light = BumpSpotTexel(q[kSpotU], q[kSpotV], q[kSpotMx], q[kSpotMy], noise, spotMap);
    return MultiplyTexels(light, stripes.texels[TexelIndex(q[kSpotU], q[kSpotV])]);
  }
  // The stripe texel sits at the noise centre: one window serves both.
  template <class L>
  typename L::I32 Pixels(const typename L::I32* q, typename L::I32 pass) const {
    const typename L::I32 centre = TexelIndexLanes<L>(q[kSpotU], q[kSpotV]);
    const TexelWindow<L> window = FindWindow<L>(centre);
    const typename L::I32 light = BumpSpotTexels<L>(q, centre, window, pass, noise, spotMap);
    return L::MultiplyTexels(light, StripeTexels<L>(stripes, centre, window));
  }
};
