#pragma once
// Per-vertex shading inputs that the dispatch derives and the fillers interpolate.
#include <cstdint>

// Light-map position of a rotated normal: column mx, row my, 0..510 for unit normals.
struct MapCoord {
  int16_t mx, my;
};

// A vertex's light colour from the sphere light map, each channel 0..255.
struct ShadeColor {
  uint16_t blue, green, red;
};
