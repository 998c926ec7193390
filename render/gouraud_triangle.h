#pragma once
#include "render/edge_walk.h"
#include "render/shading_inputs.h"
#include "render/cpu_features.h"
#include "scene/state.h"

// Render mode 1: vertex colours interpolated, depth in 24.8.
void DrawGouraudTriangle(const ScreenVertex v[3], const ShadeColor shade[3], ColorBuffer& color,
                         DepthBuffer& depth, RowBand band = kAllRows);
// The same with a given pixel loop (one the processor runs: simd::SpanFormRuns).
void DrawGouraudTriangleAs(simd::SpanForm form, const ScreenVertex v[3], const ShadeColor shade[3],
                           ColorBuffer& color, DepthBuffer& depth, RowBand band = kAllRows);

// Quantities of a Gouraud edge or span end: x, depth, blue, green, red, all 24.8.
constexpr int kGouraudValues = 5;
using GouraudEnd = EdgeValues<kGouraudValues>;
using GouraudSpan = SpanSetup<kGouraudValues>;

// One row of a Gouraud face, the long-edge end first. The span keeps only
// the whole part of each end's colour.
void DrawGouraudSpan(int32_t row, const GouraudEnd& longEnd, const GouraudEnd& shortEnd, ColorBuffer& color,
                     DepthBuffer& depth);

// Span steps 1 to 4, the Gouraud slopes and clip; false when it draws nothing.
bool SetupGouraudSpan(int32_t row, const GouraudEnd& longEnd, const GouraudEnd& shortEnd, GouraudSpan& span);

// The pixel loops after span setup: the scalar rule and its forms by
// instruction set, all with the same bits; DrawGouraudSpan picks the widest
// the processor has.
void FillGouraudSpanScalar(const GouraudSpan& span, ColorBuffer& color, DepthBuffer& depth);
void FillGouraudSpanSse41(const GouraudSpan& span, ColorBuffer& color, DepthBuffer& depth);
void FillGouraudSpanAvx2(const GouraudSpan& span, ColorBuffer& color, DepthBuffer& depth);
