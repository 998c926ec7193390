#pragma once
// The bump-mapped spot-stripe filler's rule and span forms, for its tests
// and benchmarks.
#include "render/spot_fill.h"

// Unlike every other filler, x and depth too step by slopeScale / dy, and
// every per-pixel increment, depth included, is rounded in single precision.
struct BumpSpotStripeRule : DefaultFillRule {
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
};

// One row between the long-edge end and the short-edge end (either may be
// left), by the widest form.
void DrawBumpSpotStripeSpan(int32_t row, const SpotEnd& longEnd, const SpotEnd& shortEnd, const Image8& noise,
                            const Image32& spotMap, const Image32& stripes, ColorBuffer& color, DepthBuffer& depth);

// The pixel loops of a clipped span: the scalar rule and its four- and
// eight-lane forms (each only where simd::SpanFormRuns holds), all with the
// same bits.
void FillBumpSpotStripeSpanScalar(const SpotSpan& span, const Image8& noise, const Image32& spotMap,
                                  const Image32& stripes, ColorBuffer& color, DepthBuffer& depth);
void FillBumpSpotStripeSpanSse41(const SpotSpan& span, const Image8& noise, const Image32& spotMap,
                                 const Image32& stripes, ColorBuffer& color, DepthBuffer& depth);
void FillBumpSpotStripeSpanAvx2(const SpotSpan& span, const Image8& noise, const Image32& spotMap,
                                const Image32& stripes, ColorBuffer& color, DepthBuffer& depth);
