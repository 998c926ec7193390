#pragma once
#include "render/edge_walk.h"
#include "scene/state.h"

// Render mode 1: vertex colours interpolated, depth in 24.8.
void DrawGouraudTriangle(const ScreenVertex v[3], const ShadeColor shade[3], ColorBuffer& color, DepthBuffer& depth,
                         RowBand band = kAllRows);
