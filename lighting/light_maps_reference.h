#pragma once
// The light maps computed literally, texel by texel, in extended precision.
// The program uses the faster builders of light_maps.h; these stay compiled
// so that tests and tools/light_map_check can prove them equal bit for bit.
#include "lighting/light_maps.h"

void BuildSphereLightMapReference(const LightTable& table, const ViewSettings& view, Image32& map);
void BuildSpotLightMapReference(const LightTable& table, const ViewSettings& view, Image32& map);
