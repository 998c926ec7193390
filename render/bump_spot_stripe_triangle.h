#pragma once
#include "render/shading_inputs.h"
#include "scene/state.h"

// Render mode 7: the embossed spot light of mode 3 multiplied by the stripe texture.
void DrawBumpSpotStripeTriangle(const ScreenVertex v[3], const TexCoord tex[3], const MapCoord map[3],
                                const Image8& noise, const Image32& spotMap, const Image32& stripes,
                                ColorBuffer& color, DepthBuffer& depth);

#include "render/spot_fill.h"

// One row between the long-edge end and the short-edge end (either may be left).
void DrawBumpSpotStripeSpan(int32_t row, const SpotEnd& longEnd, const SpotEnd& shortEnd, const Image8& noise,
                            const Image32& spotMap, const Image32& stripes, ColorBuffer& color,
                            DepthBuffer& depth);

// The pixel loop of a clipped span: the scalar rule, the AVX2 form with the
// same bits (only where CpuHasAvx2() holds) and the choice between them.
void FillBumpSpotStripeSpan(const SpotSpan& s, const Image8& noise, const Image32& spotMap,
                            const Image32& stripes, ColorBuffer& color, DepthBuffer& depth);
void FillBumpSpotStripeSpanScalar(const SpotSpan& s, const Image8& noise, const Image32& spotMap,
                                  const Image32& stripes, ColorBuffer& color, DepthBuffer& depth);
void FillBumpSpotStripeSpanAvx2(const SpotSpan& s, const Image8& noise, const Image32& spotMap,
                                const Image32& stripes, ColorBuffer& color, DepthBuffer& depth);
