#pragma once
#include "render/edge_walk.h"
#include "scene/state.h"

// Render mode 3: the spot light map read through normals bent by the noise slope.
void DrawBumpSpotTriangle(const ScreenVertex v[3], const TexCoord tex[3], const MapCoord map[3], const Image8& noise,
                          const Image32& spotMap, ColorBuffer& color, DepthBuffer& depth, RowBand band = kAllRows);
