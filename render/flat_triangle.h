#pragma once
#include "render/edge_walk.h"
#include "scene/state.h"

// Render mode 0: one colour per face, depth in 16.16.
void DrawFlatTriangle(const ScreenVertex v[3], uint32_t faceColor, ColorBuffer& color, DepthBuffer& depth,
                      RowBand band = kAllRows);
