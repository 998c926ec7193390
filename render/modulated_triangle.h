#pragma once
#include "render/edge_walk.h"
#include "render/shading_inputs.h"
#include "scene/state.h"

// Render mode 5: the stripe texture multiplied by the Gouraud colours.
void DrawModulatedTriangle(const ScreenVertex v[3], const TexCoord tex[3], const ShadeColor shade[3],
                           const Image32& texture, ColorBuffer& color, DepthBuffer& depth);

// Quantities of the modulated walk and span: 0 = x, then depth, blue, green,
// red, u, v, all 24.8 carried at full precision into the span.
enum ModulatedQuantity {
  kModulatedDepth = 1,
  kModulatedBlue = 2,
  kModulatedGreen = 3,
  kModulatedRed = 4,
  kModulatedU = 5,
  kModulatedV = 6,
  kModulatedCount = 7
};
using ModulatedSpan = SpanSetup<kModulatedCount>;

// One row between the long-edge end and the short-edge end (either may be left).
void DrawModulatedSpan(int32_t row, const EdgeValues<kModulatedCount>& longEnd,
                       const EdgeValues<kModulatedCount>& shortEnd, const Image32& texture, ColorBuffer& color,
                       DepthBuffer& depth);

// The pixel loop of a clipped span: the scalar rule and grouped forms with the
// same bits, as for the textured span.
void FillModulatedSpan(const ModulatedSpan& s, const Image32& texture, ColorBuffer& color, DepthBuffer& depth);
void FillModulatedSpanScalar(const ModulatedSpan& s, const Image32& texture, ColorBuffer& color,
                             DepthBuffer& depth);
void FillModulatedSpanSse41(const ModulatedSpan& s, const Image32& texture, ColorBuffer& color,
                            DepthBuffer& depth);
void FillModulatedSpanAvx2(const ModulatedSpan& s, const Image32& texture, ColorBuffer& color,
                           DepthBuffer& depth);
