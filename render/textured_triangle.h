#pragma once
#include "render/edge_walk.h"
#include "scene/state.h"

// Render modes 2 and 4: texels of one image copied unchanged; coord is
// (column, row) per vertex: the MapCoord in mode 2, the TexCoord in mode 4.
void DrawTexturedTriangle(const ScreenVertex v[3], const TexCoord coord[3], const Image32& image, ColorBuffer& color,
                          DepthBuffer& depth, RowBand band = kAllRows);
