#pragma once
#include "render/edge_walk.h"
#include "render/cpu_features.h"
#include "scene/state.h"

// Render mode 0: one colour per face, depth in 16.16.
void DrawFlatTriangle(const ScreenVertex v[3], uint32_t faceColor, ColorBuffer& color, DepthBuffer& depth,
                      RowBand band = kAllRows);
// The same with a given pixel loop (one the processor runs: simd::SpanFormRuns).
void DrawFlatTriangleAs(simd::SpanForm form, const ScreenVertex v[3], uint32_t faceColor, ColorBuffer& color,
                        DepthBuffer& depth, RowBand band = kAllRows);

// One row of a flat face. Each end is (x in 24.8, depth in 16.16); the
// long-edge end comes first.
void DrawFlatSpan(int32_t row, const EdgeValues<2>& longEnd, const EdgeValues<2>& shortEnd, uint32_t faceColor,
                  ColorBuffer& color, DepthBuffer& depth);

// Span steps 1 to 7 of a flat row; false when it draws nothing.
bool SetupFlatSpan(int32_t row, const EdgeValues<2>& longEnd, const EdgeValues<2>& shortEnd, SpanSetup<2>& span);

// The pixel loops after span setup: the scalar rule and its forms by
// instruction set, all with the same bits; DrawFlatSpan picks the widest
// the processor has.
void FillFlatSpanScalar(const SpanSetup<2>& span, uint32_t pixel, ColorBuffer& color, DepthBuffer& depth);
void FillFlatSpanSse41(const SpanSetup<2>& span, uint32_t pixel, ColorBuffer& color, DepthBuffer& depth);
void FillFlatSpanAvx2(const SpanSetup<2>& span, uint32_t pixel, ColorBuffer& color, DepthBuffer& depth);
