// The spot light map through a per-light table of LightResponse results.
// A light's value at a texel depends on its offsets p and k only through
// p^2 + k^2, so each distinct squared distance is evaluated once, in
// extended precision by LightResponse itself, instead of once per texel.
#include <emmintrin.h>

#include <cmath>

#include "lighting/light_maps.h"
#include "lighting/light_maps_reference.h"
#include "lighting/texel.h"
#include "scene/numeric.h"

namespace {

constexpr int kWindow = 256;  // the square window of a spot reaches +-256 texels, both ends included
// From this squared distance on d >= 256, so s clamps to 0: one floor value.
constexpr int kFloorDistanceSquared = kWindow * kWindow;
constexpr uint32_t kNotYetComputed = 0xFFFFFFFFu;  // no response has its fourth byte set

// Responses by squared distance below kFloorDistanceSquared, plus the floor
// at the last index. Static so that a TAB press allocates nothing; the
// program has one thread.
uint32_t responseBySquaredDistance[kFloorDistanceSquared + 1];

Extended SpotIntensity(const ViewSettings& view, int squaredDistance) {
  const Extended d = SquareRoot(static_cast<Extended>(squaredDistance));
  Extended s = (view.spotRadius - d) * view.spotGain / view.spotRadius;
  if (!(s < view.intensityMax)) s = view.intensityMax;
  if (!(s > view.intensityMin)) s = view.intensityMin;
  return s;
}

void FillResponseTable(const LightRecord& light, const ViewSettings& view) {
  for (uint32_t& entry : responseBySquaredDistance) entry = kNotYetComputed;
  // Every squared distance inside the window is p^2 + k^2 for some 0 <= k <= p.
  for (int p = 0; p < kWindow; ++p) {
    for (int k = 0; k <= p && p * p + k * k < kFloorDistanceSquared; ++k) {
      uint32_t& entry = responseBySquaredDistance[p * p + k * k];
      if (entry == kNotYetComputed)
        entry = PackTexel(LightResponse(light, SpotIntensity(view, p * p + k * k)));
    }
  }
  responseBySquaredDistance[kFloorDistanceSquared] =
      PackTexel(LightResponse(light, SpotIntensity(view, kFloorDistanceSquared)));
}

// The texel's whole-texel offset from the spot centre along one axis.
int SpotOffset(int texelOffset, int32_t halfSize, float direction) {
  return RoundToInt16(texelOffset - static_cast<Extended>(halfSize) * direction);
}

uint32_t MaxPerChannel(uint32_t a, uint32_t b) {
  return static_cast<uint32_t>(_mm_cvtsi128_si32(
      _mm_max_epu8(_mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b)))));
}

// Raises every texel in the light's window to the light's response
// (per-channel maximum, so the order of the lights does not matter).
void RaiseByLight(const LightRecord& light, const ViewSettings& view, Image32& map) {
  FillResponseTable(light, view);
  int squaredP[kMapSize];
  bool columnInWindow[kMapSize];
  for (int column = 0; column < kMapSize; ++column) {
    const int p = SpotOffset(column - 256, view.mapHalfWidth, light.direction.x);
    columnInWindow[column] = p >= -kWindow && p <= kWindow;
    squaredP[column] = p * p;
  }
  for (int row = 0; row < kMapSize; ++row) {
    const int k = SpotOffset(row - 256, view.mapHalfHeight, light.direction.y);
    if (k < -kWindow || k > kWindow) continue;
    uint32_t* out = &map.texels[row * kMapSize];
    for (int column = 0; column < kMapSize; ++column) {
      if (!columnInWindow[column]) continue;
      int squaredDistance = squaredP[column] + k * k;
      if (squaredDistance > kFloorDistanceSquared) squaredDistance = kFloorDistanceSquared;
      out[column] = MaxPerChannel(out[column], responseBySquaredDistance[squaredDistance]);
    }
  }
}

}  // namespace

void BuildSpotLightMap(const LightTable& table, const ViewSettings& view, Image32& map) {
  // The table ends where the fall-off reaches 0, at the window's edge; a
  // different radius would need entries past it.
  if (view.spotRadius != kWindow) {
    BuildSpotLightMapReference(table, view, map);
    return;
  }
  for (uint32_t& texel : map.texels) texel = 0;
  const int lightCount = VisitedLightCount(table);
  for (int i = 0; i < lightCount; ++i) RaiseByLight(table.lights[i], view, map);
  for (uint32_t& texel : map.texels) texel |= 0xFF000000u;
}
