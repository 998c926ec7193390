#pragma once
#include "render/shading_inputs.h"
#include "render/cpu_features.h"
#include "render/spot_fill.h"
#include "scene/state.h"

// Render mode 7: the embossed spot light of mode 3 multiplied by the stripe texture.
void DrawBumpSpotStripeTriangle(const ScreenVertex v[3], const TexCoord tex[3], const MapCoord map[3],
                                const Image8& noise, const Image32& spotMap, const Image32& stripes, ColorBuffer& color,
                                DepthBuffer& depth, RowBand band = kAllRows);
// The same with a given pixel loop (one the processor runs: simd::SpanFormRuns).
void DrawBumpSpotStripeTriangleAs(simd::SpanForm form, const ScreenVertex v[3], const TexCoord tex[3],
                                  const MapCoord map[3], const Image8& noise, const Image32& spotMap,
                                  const Image32& stripes, ColorBuffer& color, DepthBuffer& depth,
                                  RowBand band = kAllRows);

// One row between the long-edge end and the short-edge end (either may be left).
void DrawBumpSpotStripeSpan(int32_t row, const SpotEnd& longEnd, const SpotEnd& shortEnd, const Image8& noise,
                            const Image32& spotMap, const Image32& stripes, ColorBuffer& color, DepthBuffer& depth);

// The pixel loop of a clipped span: the scalar rule, the eight-lane AVX2 form
// and the four-lane SSE4.1 form (each only where simd::SpanFormRuns holds),
// all with the same bits, and the choice of the fastest.
void FillBumpSpotStripeSpan(const SpotSpan& s, const Image8& noise, const Image32& spotMap, const Image32& stripes,
                            ColorBuffer& color, DepthBuffer& depth);
void FillBumpSpotStripeSpanScalar(const SpotSpan& s, const Image8& noise, const Image32& spotMap,
                                  const Image32& stripes, ColorBuffer& color, DepthBuffer& depth);
void FillBumpSpotStripeSpanAvx2(const SpotSpan& s, const Image8& noise, const Image32& spotMap, const Image32& stripes,
                                ColorBuffer& color, DepthBuffer& depth);
void FillBumpSpotStripeSpanSse41(const SpotSpan& s, const Image8& noise, const Image32& spotMap, const Image32& stripes,
                                 ColorBuffer& color, DepthBuffer& depth);
