#pragma once
#include "render/shading_inputs.h"
#include "render/cpu_features.h"
#include "render/spot_fill.h"
#include "scene/state.h"

// Render mode 6: the stripe texture multiplied by the spot light map.
void DrawSpotStripeTriangle(const ScreenVertex v[3], const TexCoord tex[3], const MapCoord map[3],
                            const Image32& spotMap, const Image32& stripes, ColorBuffer& color, DepthBuffer& depth,
                            RowBand band = kAllRows);
// The same with a given pixel loop (one the processor runs: simd::SpanFormRuns).
void DrawSpotStripeTriangleAs(simd::SpanForm form, const ScreenVertex v[3], const TexCoord tex[3],
                              const MapCoord map[3], const Image32& spotMap, const Image32& stripes, ColorBuffer& color,
                              DepthBuffer& depth, RowBand band = kAllRows);

// One row between the long-edge end and the short-edge end (either may be left).
void DrawSpotStripeSpan(int32_t row, const SpotEnd& longEnd, const SpotEnd& shortEnd, const Image32& spotMap,
                        const Image32& stripes, ColorBuffer& color, DepthBuffer& depth);

// The pixel loop of a clipped span: the scalar rule, the eight-lane AVX2 form
// and the four-lane SSE4.1 form (each only where simd::SpanFormRuns holds),
// all with the same bits, and the choice of the fastest.
void FillSpotStripeSpan(const SpotSpan& s, const Image32& spotMap, const Image32& stripes, ColorBuffer& color,
                        DepthBuffer& depth);
void FillSpotStripeSpanScalar(const SpotSpan& s, const Image32& spotMap, const Image32& stripes, ColorBuffer& color,
                              DepthBuffer& depth);
void FillSpotStripeSpanAvx2(const SpotSpan& s, const Image32& spotMap, const Image32& stripes, ColorBuffer& color,
                            DepthBuffer& depth);
void FillSpotStripeSpanSse41(const SpotSpan& s, const Image32& spotMap, const Image32& stripes, ColorBuffer& color,
                             DepthBuffer& depth);
