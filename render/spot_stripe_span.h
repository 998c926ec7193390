#pragma once
// Render mode 6: the stripe texel at the texture position multiplied, byte
// by byte, by the spot light texel at the normal's map position, the fourth
// byte set. Edge x, depth, (u, v) and (mx, my) are 24.8, stepping along
// edges by the truncating rule and across spans by increments rounded in
// single precision (depth truncating).
#include "render/spot_fill.h"
#include "render/texel_address.h"

// The shared spot rule as it is: truncating edges, rounded texture increments.
struct SpotStripeRule : SpotSpanRule, SpotFill {
  const Image32& spotMap;
  const Image32& stripes;

  // The rounded increments can carry a coordinate a texel or so past its
  // vertex values, so both reads wrap within their image.
  uint32_t Pixel(const int32_t* q) const {
    const uint32_t light = spotMap.texels[TexelIndex(q[kSpotMx], q[kSpotMy])];
    const uint32_t stripe = stripes.texels[TexelIndex(q[kSpotU], q[kSpotV])];
    return MultiplyTexels(light, stripe) | kFourthByte;
  }
  // (A row window for the stripe texel, as mode 7 uses, is no faster here
  // than reading it lane by lane: it pays off only where the noise shares it.)
  template <class L>
  typename L::I32 Pixels(const typename L::I32* q, typename L::I32 /*pass*/) const {
    const typename L::I32 light = L::ReadTexels(spotMap, TexelIndexLanes<L>(q[kSpotMx], q[kSpotMy]));
    const typename L::I32 stripe = L::ReadTexels(stripes, TexelIndexLanes<L>(q[kSpotU], q[kSpotV]));
    return L::Or(L::MultiplyTexels(light, stripe), L::Splat(static_cast<int32_t>(kFourthByte)));
  }
};
