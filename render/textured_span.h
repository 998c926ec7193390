#pragma once
// The textured filler's rule and span forms, for its tests and benchmarks.
#include "render/edge_walk.h"
#include "render/span_slope.h"
#include "scene/state.h"

// Quantities of the textured walk and span: 0 = x, then u, v, depth, all 24.8.
enum TexturedQuantity { kTexturedU = 1, kTexturedV = 2, kTexturedDepth = 3, kTexturedCount = 4 };
using TexturedEnd = EdgeValues<kTexturedCount>;
using TexturedSpan = SpanSetup<kTexturedCount>;

// The common rule, with the span slopes by reciprocal.
using TexturedRule = ReciprocalSlopeRule<kTexturedCount>;

// One row between the long-edge end and the short-edge end (either may be
// left), by the widest form.
void DrawTexturedSpan(int32_t row, const TexturedEnd& longEnd, const TexturedEnd& shortEnd, const Image32& image,
                      ColorBuffer& color, DepthBuffer& depth);

// The pixel loops of a clipped span: the scalar rule and its four- and
// eight-lane forms (each only where simd::SpanFormRuns holds), all with the
// same bits.
void FillTexturedSpanScalar(const TexturedSpan& span, const Image32& image, ColorBuffer& color, DepthBuffer& depth);
void FillTexturedSpanSse41(const TexturedSpan& span, const Image32& image, ColorBuffer& color, DepthBuffer& depth);
void FillTexturedSpanAvx2(const TexturedSpan& span, const Image32& image, ColorBuffer& color, DepthBuffer& depth);
