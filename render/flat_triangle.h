#pragma once
#include "base/cpu_features.h"
#include "render/edge_walk.h"
#include "scene/state.h"

// Render mode 0: one colour per face, depth in 16.16.
void DrawFlatTriangle(const ScreenVertex v[3], uint32_t faceColor, ColorBuffer& color, DepthBuffer& depth,
                      RowBand band = kAllRows);
// The same with a given pixel loop (one the processor runs: simd::SpanFormRuns).
void DrawFlatTriangleAs(simd::SpanForm form, const ScreenVertex v[3], uint32_t faceColor, ColorBuffer& color,
                        DepthBuffer& depth, RowBand band = kAllRows);
