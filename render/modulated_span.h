#pragma once
// The modulated filler's rule and span forms, for its tests and benchmarks.
#include "render/edge_walk.h"
#include "render/span_slope.h"
#include "scene/state.h"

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
using ModulatedEnd = EdgeValues<kModulatedCount>;
using ModulatedSpan = SpanSetup<kModulatedCount>;

// Colours and texture coordinates enter as unsigned 16-bit values; x and
// depth enter signed. Differences stay 16-bit, as in every filler. Span
// slopes by reciprocal (the same quotients).
struct ModulatedRule : ReciprocalSlopeRule<kModulatedCount> {
  static int32_t Enter(int i, int16_t v) {
    if (i >= kModulatedBlue) return EnterFixed(static_cast<uint16_t>(v), kFrac24_8);
    return DefaultFillRule::Enter(i, v);
  }
};

// One row between the long-edge end and the short-edge end (either may be
// left), by the widest form.
void DrawModulatedSpan(int32_t row, const ModulatedEnd& longEnd, const ModulatedEnd& shortEnd, const Image32& texture,
                       ColorBuffer& color, DepthBuffer& depth);

// The pixel loops of a clipped span: the scalar rule and its four- and
// eight-lane forms (each only where simd::SpanFormRuns holds), all with the
// same bits.
void FillModulatedSpanScalar(const ModulatedSpan& span, const Image32& texture, ColorBuffer& color, DepthBuffer& depth);
void FillModulatedSpanSse41(const ModulatedSpan& span, const Image32& texture, ColorBuffer& color, DepthBuffer& depth);
void FillModulatedSpanAvx2(const ModulatedSpan& span, const Image32& texture, ColorBuffer& color, DepthBuffer& depth);
