#pragma once
#include "render/shading_inputs.h"
#include "scene/state.h"

// Render mode 6: the stripe texture multiplied by the spot light map.
void DrawSpotStripeTriangle(const ScreenVertex v[3], const TexCoord tex[3], const MapCoord map[3],
                            const Image32& spotMap, const Image32& stripes, ColorBuffer& color,
                            DepthBuffer& depth);

#include "render/spot_fill.h"

// One row between the long-edge end and the short-edge end (either may be left).
void DrawSpotStripeSpan(int32_t row, const SpotEnd& longEnd, const SpotEnd& shortEnd, const Image32& spotMap,
                        const Image32& stripes, ColorBuffer& color, DepthBuffer& depth);

// The pixel loop of a clipped span: the scalar rule, the AVX2 form with the
// same bits (only where CpuHasAvx2() holds) and the choice between them.
void FillSpotStripeSpan(const SpotSpan& s, const Image32& spotMap, const Image32& stripes, ColorBuffer& color,
                        DepthBuffer& depth);
void FillSpotStripeSpanScalar(const SpotSpan& s, const Image32& spotMap, const Image32& stripes,
                              ColorBuffer& color, DepthBuffer& depth);
void FillSpotStripeSpanAvx2(const SpotSpan& s, const Image32& spotMap, const Image32& stripes, ColorBuffer& color,
                            DepthBuffer& depth);
