#pragma once
#include "render/cpu_features.h"
#include "render/edge_walk.h"
#include "render/span_slope.h"
#include "scene/state.h"

// Render modes 2 and 4: texels of one image copied unchanged; coord is
// (column, row) per vertex: the MapCoord in mode 2, the TexCoord in mode 4.
void DrawTexturedTriangle(const ScreenVertex v[3], const TexCoord coord[3], const Image32& image,
                          ColorBuffer& color, DepthBuffer& depth, RowBand band = kAllRows);
// The same with a given pixel loop (one the processor runs: simd::SpanFormRuns).
void DrawTexturedTriangleAs(simd::SpanForm form, const ScreenVertex v[3], const TexCoord coord[3],
                            const Image32& image, ColorBuffer& color, DepthBuffer& depth, RowBand band = kAllRows);

// Quantities of the textured walk and span: 0 = x, then u, v, depth, all 24.8.
enum TexturedQuantity { kTexturedU = 1, kTexturedV = 2, kTexturedDepth = 3, kTexturedCount = 4 };
using TexturedSpan = SpanSetup<kTexturedCount>;

// The common rule, with the span slopes by reciprocal (the same quotients).
struct TexturedFillRule : DefaultFillRule {
  static int32_t SpanSlope(int /*i*/, int32_t left, int32_t right, int16_t width) {
    return ReciprocalSpanSlope(left, right, width);
  }
#if ORBIS_SPAN_SLOPE_LANES
  static void SpanSlopes(const EdgeValues<kTexturedCount>& left, const EdgeValues<kTexturedCount>& right,
                         int16_t width, int32_t step[kTexturedCount]) {
    ReciprocalSpanSlopesOf(left, right, width, step);
  }
#endif
};

// One row between the long-edge end and the short-edge end (either may be left).
void DrawTexturedSpan(int32_t row, const EdgeValues<kTexturedCount>& longEnd,
                      const EdgeValues<kTexturedCount>& shortEnd, const Image32& image, ColorBuffer& color,
                      DepthBuffer& depth);

// The pixel loop of a clipped span. The scalar form is the rule; the grouped
// forms give the same bits. FillTexturedSpan picks the fastest the processor
// runs; a grouped form may only be called where simd::SpanFormRuns holds.
void FillTexturedSpan(const TexturedSpan& s, const Image32& image, ColorBuffer& color, DepthBuffer& depth);
void FillTexturedSpanScalar(const TexturedSpan& s, const Image32& image, ColorBuffer& color, DepthBuffer& depth);
void FillTexturedSpanSse41(const TexturedSpan& s, const Image32& image, ColorBuffer& color, DepthBuffer& depth);
void FillTexturedSpanAvx2(const TexturedSpan& s, const Image32& image, ColorBuffer& color, DepthBuffer& depth);
