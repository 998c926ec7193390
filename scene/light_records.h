#pragma once
// The three light records: part of the scene's state, read by the light-map
// builders, drawn anew on TAB.
#include <cstdint>

#include "scene/types.h"

// Weight groups are indexed by channel: 0 = blue, 1 = green, 2 = red.
struct LightRecord {
  Vector3 direction;  // towards the light; unit length after NormalizeLights
  int16_t diffuse[3];
  int16_t filler0;
  int16_t ambient[3];
  int16_t filler1;
  int16_t specular[3];
  int16_t filler2;
  int16_t sharpness;  // 255 selects the sharp highlight (c^64), else c^8
};

constexpr int kLightCount = 3;
constexpr int16_t kLightRecordBytes = 38;  // size of one light record as the light table lays it out

struct LightTable {
  // The map builders visit records while their running byte offset, stepped
  // by 38, stays below this: 114 covers exactly the three records.
  int16_t byteSize = kLightCount * kLightRecordBytes;
  LightRecord lights[kLightCount] = {
      {{0.0f, 0.0f, -1.0f}, {1, 1, 1}, 0, {1, 1, 1}, 0, {255, 255, 5}, 0, 5},
      {{-0.5f, -0.5f, -1.0f}, {1, 255, 1}, 0, {1, 1, 1}, 0, {255, 255, 255}, 0, 5},
      {{0.5f, 0.5f, -1.0f}, {13, 1, 1}, 0, {70, 30, 70}, 0, {25, 255, 255}, 0, 5},
  };
};
