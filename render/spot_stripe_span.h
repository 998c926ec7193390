#pragma once
// The spot-stripe filler's rule and span forms, for its tests and benchmarks.
#include "render/spot_fill.h"

// The shared spot rule as it is: truncating edges, rounded texture increments.
using SpotStripeRule = SpotSpanRule;

// One row between the long-edge end and the short-edge end (either may be
// left), by the widest form.
void DrawSpotStripeSpan(int32_t row, const SpotEnd& longEnd, const SpotEnd& shortEnd, const Image32& spotMap,
                        const Image32& stripes, ColorBuffer& color, DepthBuffer& depth);

// The pixel loops of a clipped span: the scalar rule and its four- and
// eight-lane forms (each only where simd::SpanFormRuns holds), all with the
// same bits.
void FillSpotStripeSpanScalar(const SpotSpan& span, const Image32& spotMap, const Image32& stripes, ColorBuffer& color,
                              DepthBuffer& depth);
void FillSpotStripeSpanSse41(const SpotSpan& span, const Image32& spotMap, const Image32& stripes, ColorBuffer& color,
                             DepthBuffer& depth);
void FillSpotStripeSpanAvx2(const SpotSpan& span, const Image32& spotMap, const Image32& stripes, ColorBuffer& color,
                            DepthBuffer& depth);
