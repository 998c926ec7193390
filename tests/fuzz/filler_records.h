#pragma once
// What the two filler fuzzers share: the images the program draws with,
// built as at start-up, and the decoding of a record's little-endian fields
// (byte 0 picks the filler, bytes 1-18 hold three vertices x, y, depth,
// bytes 19-48 five 16-bit attributes per vertex).
#include <cstddef>
#include <cstdint>

#include "lighting/light_maps.h"
#include "lighting/lights.h"
#include "lighting/textures.h"
#include "scene/state.h"

constexpr size_t kRecordBytes = 49;

inline int16_t ReadInt16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

inline void ReadRecordVertices(const uint8_t* record, ScreenVertex v[3]) {
  for (int i = 0; i < 3; ++i)
    v[i] = {ReadInt16(record + 1 + 6 * i), ReadInt16(record + 3 + 6 * i), ReadInt16(record + 5 + 6 * i)};
}

inline void BuildStartupImages(Image32& sphereMap, Image32& spotMap, Image32& stripes, Image8& noise) {
  LightTable lights;
  ViewSettings view;
  uint16_t randomState = 0;
  NormalizeLights(lights);
  BuildSpotLightMap(lights, view, spotMap);
  BuildSphereLightMap(lights, view, sphereMap);
  BuildNoiseTexture(randomState, noise);
  BuildStripeTexture(stripes);
}
