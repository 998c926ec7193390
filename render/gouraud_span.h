#pragma once
// The Gouraud filler's rule and span forms, for its tests and benchmarks.
#include "render/edge_walk.h"
#include "scene/state.h"

// Quantities of the Gouraud walk and span: 0 = x, then depth, blue, green,
// red, all 24.8.
enum GouraudQuantity { kGouraudDepth = 1, kGouraudBlue = 2, kGouraudGreen = 3, kGouraudRed = 4, kGouraudCount = 5 };
using GouraudEnd = EdgeValues<kGouraudCount>;
using GouraudSpan = SpanSetup<kGouraudCount>;

// The span sees each colour as a whole number: the edge's fraction is
// dropped at every row, and the span restarts from whole x 256. Its clip
// advance keeps only the whole part too, floored (toward minus infinity).
struct GouraudRule : DefaultFillRule {
  static constexpr int32_t kWholeMask = ~0xFF;  // drops the 8 fraction bits of a 24.8 value
  static int32_t SpanEntry(int i, int32_t q) { return i >= kGouraudBlue ? (q & kWholeMask) : q; }
  static int32_t ClipAdvance(int i, int32_t value, int32_t step, int32_t n) {
    if (i < kGouraudBlue) return AdvanceFixed(value, step, n);
    return WrapAdd32(value, WrapMul32(step, n) & kWholeMask);
  }
};

// One row between the long-edge end and the short-edge end (either may be
// left), by the widest form.
void DrawGouraudSpan(int32_t row, const GouraudEnd& longEnd, const GouraudEnd& shortEnd, ColorBuffer& color,
                     DepthBuffer& depth);

// The pixel loops of a clipped span: the scalar rule and its four- and
// eight-lane forms (each only where simd::SpanFormRuns holds), all with the
// same bits.
void FillGouraudSpanScalar(const GouraudSpan& span, ColorBuffer& color, DepthBuffer& depth);
void FillGouraudSpanSse41(const GouraudSpan& span, ColorBuffer& color, DepthBuffer& depth);
void FillGouraudSpanAvx2(const GouraudSpan& span, ColorBuffer& color, DepthBuffer& depth);
