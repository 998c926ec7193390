#pragma once
#include "render/edge_walk.h"
#include "scene/state.h"

// Render mode 6: the stripe texture multiplied by the spot light map.
void DrawSpotStripeTriangle(const ScreenVertex v[3], const TexCoord tex[3], const MapCoord map[3],
                            const Image32& spotMap, const Image32& stripes, ColorBuffer& color, DepthBuffer& depth,
                            RowBand band = kAllRows);
