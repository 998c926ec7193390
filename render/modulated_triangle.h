#pragma once
#include "render/edge_walk.h"
#include "scene/state.h"

// Render mode 5: the stripe texture multiplied by the Gouraud colours.
void DrawModulatedTriangle(const ScreenVertex v[3], const TexCoord tex[3], const ShadeColor shade[3],
                           const Image32& texture, ColorBuffer& color, DepthBuffer& depth, RowBand band = kAllRows);
