#pragma once
// Render mode 5: each pixel nearer than the depth already there takes the
// texture's texel at its (u, v), each byte multiplied by the interpolated
// colour's (floor(t x c / 256), fourth byte 0). Edge x, depth, the three
// colours and u, v are 24.8; the colours keep their fractions into the span.
#include "render/edge_walk.h"
#include "render/fill_face.h"
#include "render/span_slope.h"
#include "render/texel_address.h"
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
  static constexpr int kCount = kModulatedCount;
  static constexpr int kDepth = kModulatedDepth;
  static constexpr FaceOrder kOrder = FaceOrder::kSpansFirst;
  static constexpr bool kShortSpansScalar = false;

  static int32_t Enter(int i, int16_t v) {
    if (i >= kModulatedBlue) return EnterFixed(static_cast<uint16_t>(v), kFrac24_8);
    return DefaultFillRule::Enter(i, v);
  }

  const Image32& texture;

  // Each texel byte times its colour byte, floor(t x c / 256); the fourth byte is 0.
  uint32_t Pixel(const int32_t* q) const {
    const uint32_t texel = texture.texels[TexelIndex(q[kModulatedU], q[kModulatedV])];
    const uint32_t b = MultiplyColorBytes(texel & 0xFF, ChannelByte(q[kModulatedBlue]));
    const uint32_t g = MultiplyColorBytes((texel >> 8) & 0xFF, ChannelByte(q[kModulatedGreen]));
    const uint32_t r = MultiplyColorBytes((texel >> 16) & 0xFF, ChannelByte(q[kModulatedRed]));
    return b | (g << 8) | (r << 16);
  }
  template <class L>
  typename L::I32 Pixels(const typename L::I32* q, typename L::I32 /*pass*/) const {
    const typename L::I32 texel = L::ReadTexels(texture, TexelIndexLanes<L>(q[kModulatedU], q[kModulatedV]));
    const typename L::I32 shade = L::PackPixels(L::template ShiftRightArith<kFrac24_8>(q[kModulatedBlue]),
                                                L::template ShiftRightArith<kFrac24_8>(q[kModulatedGreen]),
                                                L::template ShiftRightArith<kFrac24_8>(q[kModulatedRed]), L::Zero());
    return L::MultiplyTexels(texel, shade);
  }
};
