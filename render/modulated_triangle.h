#pragma once
#include "render/cpu_features.h"
#include "render/edge_walk.h"
#include "render/span_slope.h"
#include "render/shading_inputs.h"
#include "scene/state.h"

// Render mode 5: the stripe texture multiplied by the Gouraud colours.
void DrawModulatedTriangle(const ScreenVertex v[3], const TexCoord tex[3], const ShadeColor shade[3],
                           const Image32& texture, ColorBuffer& color, DepthBuffer& depth,
                           RowBand band = kAllRows);
// The same with a given pixel loop (one the processor runs: simd::SpanFormRuns).
void DrawModulatedTriangleAs(simd::SpanForm form, const ScreenVertex v[3], const TexCoord tex[3],
                             const ShadeColor shade[3], const Image32& texture, ColorBuffer& color,
                             DepthBuffer& depth, RowBand band = kAllRows);

// Quantities of the modulated walk and span: 0 = x, then depth, blue, green,
// red, u, v, all 24.8 carried at full precision into the span.
enum ModulatedQuantity {
  kModulatedDepth = 1,
  kModulatedBlue = 2,
  kModulatedGreen = 3,
  kModulatedRed = 4,
  kModulatedU = 5,
  kModulatedV = 6,
  kModulatedCount = 7
};
using ModulatedSpan = SpanSetup<kModulatedCount>;

// Colours and texture coordinates enter as unsigned 16-bit values; x and
// depth enter signed. Differences stay 16-bit, as in every filler. Span
// slopes by reciprocal (the same quotients).
struct ModulatedFillRule : DefaultFillRule {
  static int32_t Enter(int i, int16_t v) {
    if (i >= kModulatedBlue) return EnterFixed(static_cast<uint16_t>(v), kFrac24_8);
    return DefaultFillRule::Enter(i, v);
  }
  static int32_t SpanSlope(int /*i*/, int32_t left, int32_t right, int16_t width) {
    return ReciprocalSpanSlope(left, right, width);
  }
#if ORBIS_SPAN_SLOPE_LANES
  static void SpanSlopes(const EdgeValues<kModulatedCount>& left, const EdgeValues<kModulatedCount>& right,
                         int16_t width, int32_t step[kModulatedCount]) {
    ReciprocalSpanSlopesOf(left, right, width, step);
  }
#endif
};

// One row between the long-edge end and the short-edge end (either may be left).
void DrawModulatedSpan(int32_t row, const EdgeValues<kModulatedCount>& longEnd,
                       const EdgeValues<kModulatedCount>& shortEnd, const Image32& texture, ColorBuffer& color,
                       DepthBuffer& depth);

// The pixel loop of a clipped span: the scalar rule and grouped forms with the
// same bits, as for the textured span.
void FillModulatedSpan(const ModulatedSpan& s, const Image32& texture, ColorBuffer& color, DepthBuffer& depth);
void FillModulatedSpanScalar(const ModulatedSpan& s, const Image32& texture, ColorBuffer& color,
                             DepthBuffer& depth);
void FillModulatedSpanSse41(const ModulatedSpan& s, const Image32& texture, ColorBuffer& color,
                            DepthBuffer& depth);
void FillModulatedSpanAvx2(const ModulatedSpan& s, const Image32& texture, ColorBuffer& color,
                           DepthBuffer& depth);
