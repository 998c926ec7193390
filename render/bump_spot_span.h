#pragma once
// The bump-mapped spot filler's rule and span forms, for its tests and benchmarks.
#include "render/spot_fill.h"

// x and depth step by the common truncating rule; u, v, mx, my by the
// single-precision reciprocal form scaled by slopeScale.
struct BumpSpotRule : SpotSpanRule {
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
};

// One row between the long-edge end and the short-edge end (either may be
// left), by the widest form.
void DrawBumpSpotSpan(int32_t row, const SpotEnd& longEnd, const SpotEnd& shortEnd, const Image8& noise,
                      const Image32& spotMap, ColorBuffer& color, DepthBuffer& depth);

// The pixel loops of a clipped span: the scalar rule and its four- and
// eight-lane forms (each only where simd::SpanFormRuns holds), all with the
// same bits.
void FillBumpSpotSpanScalar(const SpotSpan& span, const Image8& noise, const Image32& spotMap, ColorBuffer& color,
                            DepthBuffer& depth);
void FillBumpSpotSpanSse41(const SpotSpan& span, const Image8& noise, const Image32& spotMap, ColorBuffer& color,
                           DepthBuffer& depth);
void FillBumpSpotSpanAvx2(const SpotSpan& span, const Image8& noise, const Image32& spotMap, ColorBuffer& color,
                          DepthBuffer& depth);
