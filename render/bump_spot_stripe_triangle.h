#pragma once
#include "base/cpu_features.h"
#include "render/edge_walk.h"
#include "render/shading_inputs.h"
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
