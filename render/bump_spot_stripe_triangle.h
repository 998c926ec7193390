#pragma once
#include "render/edge_walk.h"
#include "scene/state.h"

// Render mode 7: the embossed spot light of mode 3 multiplied by the stripe texture.
void DrawBumpSpotStripeTriangle(const ScreenVertex v[3], const TexCoord tex[3], const MapCoord map[3],
                                const Image8& noise, const Image32& spotMap, const Image32& stripes, ColorBuffer& color,
                                DepthBuffer& depth, RowBand band = kAllRows);
