#pragma once
#include <cstdint>

#include "lighting/lights.h"
#include "scene/extended.h"
#include "scene/state.h"

struct ChannelValues {
  int32_t channel[3];  // blue, green, red, each 0..255
};

// The one lighting formula: a light's weights at intensity c (0 <= c <= 1).
ChannelValues LightResponse(const LightRecord& light, Extended c);

void BuildSphereLightMap(const LightTable& table, const ViewSettings& view, Image32& map);
void BuildSpotLightMap(const LightTable& table, const ViewSettings& view, Image32& map);
