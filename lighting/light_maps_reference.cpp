/*
 * For each texel of a map, runs through the visited lights, turns each light's position relative
 * to the texel into an intensity, and keeps the largest LightResponse per channel. Lights
 * therefore never add up, and their order does not matter. The sphere map takes the intensity from
 * a surface normal, the spot map from the distance to a spot's centre.
 */
#include "lighting/light_maps_reference.h"

#include <algorithm>
#include <cmath>

#include "lighting/texel.h"
#include "base/numeric.h"
#include "scene/vector_ops.h"

namespace {

void RaiseChannels(ChannelValues& texel, const ChannelValues& light) {
  for (int k = 0; k < 3; ++k) texel.channel[k] = std::max(texel.channel[k], light.channel[k]);
}

}  // namespace

void BuildSphereLightMapReference(const LightTable& table, const ViewSettings& view, Image32& map) {
  const int lightCount = VisitedLightCount(table);
  for (int row = 0; row < kMapSize; ++row) {
    for (int column = 0; column < kMapSize; ++column) {
      const Extended a = static_cast<Extended>(column - view.mapHalfWidth) / view.mapHalfWidth;
      const Extended b = static_cast<Extended>(row - view.mapHalfHeight) / view.mapHalfHeight;
      // Outside the unit circle a * a + b * b - 1 is positive; the absolute value keeps the root
      // real on both sides.
      const Vector3 normal = {StoreFloat(a), StoreFloat(b), StoreFloat(-SquareRoot(AbsoluteValue(a * a + b * b - 1)))};
      ChannelValues texel = {{0, 0, 0}};
      for (int i = 0; i < lightCount; ++i) {
        const LightRecord& light = table.lights[i];
        const Extended c = DotProduct(light.direction, normal);
        if (c > view.intensityMin && c < view.intensityMax) RaiseChannels(texel, LightResponse(light, c));
      }
      map.texels[row * kMapSize + column] = PackTexel(texel);
    }
  }
}

void BuildSpotLightMapReference(const LightTable& table, const ViewSettings& view, Image32& map) {
  const int lightCount = VisitedLightCount(table);
  for (int row = 0; row < kMapSize; ++row) {
    for (int column = 0; column < kMapSize; ++column) {
      const int dx = column - 256;
      const int dy = row - 256;
      ChannelValues texel = {{0, 0, 0}};
      for (int i = 0; i < lightCount; ++i) {
        const LightRecord& light = table.lights[i];
        // With a half width of 256 and direction.x 0.5, p is dx - 128, so the spot centres on
        // column 384.
        const int p = RoundToInt16(dx - static_cast<Extended>(view.mapHalfWidth) * light.direction.x);
        const int k = RoundToInt16(dy - static_cast<Extended>(view.mapHalfHeight) * light.direction.y);
        if (p < -256 || k < -256 || p > 256 || k > 256) continue;
        const Extended d = SquareRoot(static_cast<Extended>(p * p + k * k));
        // Falls linearly from spotGain at the centre to 0 at spotRadius. The clamps then keep a
        // light inside the window taking part at a limit, where the sphere map would skip it.
        Extended s = (view.spotRadius - d) * view.spotGain / view.spotRadius;
        if (!(s < view.intensityMax)) s = view.intensityMax;
        if (!(s > view.intensityMin)) s = view.intensityMin;
        RaiseChannels(texel, LightResponse(light, s));
      }
      map.texels[row * kMapSize + column] = PackTexel(texel) | 0xFF000000u;
    }
  }
}
