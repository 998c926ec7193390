#pragma once
// Render modes 2 and 4: each pixel nearer than the depth already there takes
// the image's texel at its (u, v) unchanged. Edge x, u, v and depth are 24.8,
// u and v stepping across a span by reciprocal slopes; the texel address
// wraps within the image (texel_address.h).
#include "render/edge_walk.h"
#include "render/fill_face.h"
#include "render/span_slope.h"
#include "render/texel_address.h"
#include "scene/state.h"

// Quantities of the textured walk and span: 0 = x, then u, v, depth, all 24.8.
enum TexturedQuantity { kTexturedU = 1, kTexturedV = 2, kTexturedDepth = 3, kTexturedCount = 4 };
using TexturedEnd = EdgeValues<kTexturedCount>;
using TexturedSpan = SpanSetup<kTexturedCount>;

// The face is skipped, not clipped, when one corner's coordinates leave the
// image; inside it, interpolation cannot leave the range of the corners. The
// first of two passes (render/visible_pass.cpp) skips the same faces.
inline bool HasCoordinatesInsideImage(const TexCoord coord[3]) {
  for (int i = 0; i < 3; ++i)
    if (coord[i].u < 0 || coord[i].u >= kMapSize || coord[i].v < 0 || coord[i].v >= kMapSize) return false;
  return true;
}

// The common rule, with the span slopes by reciprocal.
struct TexturedRule : ReciprocalSlopeRule<kTexturedCount> {
  static constexpr int kCount = kTexturedCount;
  static constexpr int kDepth = kTexturedDepth;
  static constexpr FaceOrder kOrder = FaceOrder::kSpansFirst;
  static constexpr bool kShortSpansScalar = true;

  const Image32& image;

  uint32_t Pixel(const int32_t* q) const { return image.texels[TexelIndex(q[kTexturedU], q[kTexturedV])]; }
  // Lanes whose pixel fails read too: the masked index keeps every read
  // inside the image, and the loop's select drops them.
  template <class L>
  typename L::I32 Pixels(const typename L::I32* q, typename L::I32 /*pass*/) const {
    return L::ReadTexels(image, TexelIndexLanes<L>(q[kTexturedU], q[kTexturedV]));
  }
};
