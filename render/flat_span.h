#pragma once
// The flat filler's rule and span forms, for its tests and benchmarks.
#include "render/edge_walk.h"
#include "scene/state.h"

// Quantities of the flat walk and span: 0 = x in 24.8, then depth in 16.16.
enum FlatQuantity { kFlatDepth = 1, kFlatCount = 2 };
using FlatEnd = EdgeValues<kFlatCount>;
using FlatSpan = SpanSetup<kFlatCount>;

// Depth is 16.16 here, the only filler that keeps 16 fraction bits; edge x
// stays 24.8.
struct FlatRule : DefaultFillRule {
  static int32_t Enter(int i, int16_t v) { return EnterFixed(v, i == kFlatDepth ? kFrac16_16 : kFrac24_8); }
  static int32_t EdgeSlope(int i, int16_t delta, int16_t dy) {
    return TruncatingSlope(delta, dy, i == kFlatDepth ? kFrac16_16 : kFrac24_8);
  }
};

// One row between the long-edge end and the short-edge end (either may be
// left), by the widest form. The fourth byte of faceColor is forced on.
void DrawFlatSpan(int32_t row, const FlatEnd& longEnd, const FlatEnd& shortEnd, uint32_t faceColor, ColorBuffer& color,
                  DepthBuffer& depth);

// The pixel loops of a clipped span: the scalar rule and its four- and
// eight-lane forms (each only where simd::SpanFormRuns holds), all with the
// same bits. `pixel` is the colour every passing pixel takes.
void FillFlatSpanScalar(const FlatSpan& span, uint32_t pixel, ColorBuffer& color, DepthBuffer& depth);
void FillFlatSpanSse41(const FlatSpan& span, uint32_t pixel, ColorBuffer& color, DepthBuffer& depth);
void FillFlatSpanAvx2(const FlatSpan& span, uint32_t pixel, ColorBuffer& color, DepthBuffer& depth);
