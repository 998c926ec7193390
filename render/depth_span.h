#pragma once
// The first of a band's two passes (render/visible_pass.h): a face's depths
// alone. Its walk is the mode's own cut down to x and depth, so it covers
// exactly the pixels and takes exactly the depths the mode's filler gives
// the face; its pixel is the flat one, the face's number for a colour.
#include "render/edge_walk.h"
#include "render/fill_face.h"
#include "render/flat_span.h"

// Quantity 0 is the mode's x, quantity 1 its depth (kDepth there).
template <class Rule>
struct DepthOnlyRule : FlatRule {
  static constexpr int Quantity(int i) { return i == 0 ? 0 : Rule::kDepth; }
  static int32_t Enter(int i, int16_t v) { return Rule::Enter(Quantity(i), v); }
  static int32_t SpanEntry(int i, int32_t q) { return Rule::SpanEntry(Quantity(i), q); }
  static int32_t EdgeSlope(int i, int16_t delta, int16_t dy) { return Rule::EdgeSlope(Quantity(i), delta, dy); }
  static int32_t SpanSlope(int i, int32_t left, int32_t right, int16_t width) {
    return Rule::SpanSlope(Quantity(i), left, right, width);
  }
  static int32_t ClipAdvance(int i, int32_t value, int32_t step, int32_t n) {
    return Rule::ClipAdvance(Quantity(i), value, step, n);
  }
};
