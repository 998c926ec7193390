#pragma once
// Render mode 3: the spot light map read at the normal's map position, moved
// by the slope of the noise at the pixel's texture position. Edge x, depth,
// the texture position (u, v) and the map position (mx, my) are 24.8; the
// last four step along edges by the reciprocal form scaled by slopeScale and
// across spans by increments rounded in single precision.
#include "render/spot_fill.h"
#include "render/spot_lanes.h"

// x and depth step by the common truncating rule; u, v, mx, my by the
// single-precision reciprocal form scaled by slopeScale.
struct BumpSpotRule : SpotSpanRule, SpotFill {
  static int32_t EdgeSlope(int i, int16_t delta, int16_t dy) {
    return i >= kSpotU ? ReciprocalScaledSlope(delta, dy) : DefaultFillRule::EdgeSlope(i, delta, dy);
  }
#if ORBIS_SPAN_SLOPE_LANES
  // Lanes x, depth, u, v, then mx, my: the first two of the first four truncating.
  static __m128i EdgeSlopeLanes(int first, __m128i delta, int16_t dy) {
    const __m128i scaled = ReciprocalScaledSlopes4(delta, dy);
    if (first != 0) return scaled;
    const __m128i truncated = TruncatingEdgeSlopes4(delta, dy);
    return _mm_castpd_si128(_mm_move_sd(_mm_castsi128_pd(scaled), _mm_castsi128_pd(truncated)));
  }
#endif

  const Image8& noise;
  const Image32& spotMap;

  uint32_t Pixel(const int32_t* q) const {
    return BumpSpotTexel(q[kSpotU], q[kSpotV], q[kSpotMx], q[kSpotMy], noise, spotMap);
  }
  template <class L>
  typename L::I32 Pixels(const typename L::I32* q, typename L::I32 pass) const {
    const typename L::I32 centre = TexelIndexLanes<L>(q[kSpotU], q[kSpotV]);
    return BumpSpotTexels<L>(q, centre, FindWindow<L>(centre), pass, noise, spotMap);
  }
};
