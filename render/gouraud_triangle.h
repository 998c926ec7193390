#pragma once
#include "render/edge_walk.h"
#include "render/shading_inputs.h"
#include "render/simd.h"
#include "scene/state.h"

// Render mode 1: vertex colours interpolated, depth in 24.8.
void DrawGouraudTriangle(const ScreenVertex v[3], const ShadeColor shade[3], ColorBuffer& color,
                         DepthBuffer& depth, RowBand band = kAllRows);
// The same with a given pixel loop (kAvx2 only where the processor has it).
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

// The pixel loops after span setup, by instruction set; DrawGouraudSpan picks
// the widest the processor has. Both give every pixel the scalar rule's values.
void FillGouraudSpanSse41(const GouraudSpan& span, ColorBuffer& color, DepthBuffer& depth);
void FillGouraudSpanAvx2(const GouraudSpan& span, ColorBuffer& color, DepthBuffer& depth);
