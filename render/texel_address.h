#pragma once
// Texel address of a 24.8 coordinate pair in a 512 x 512 image.
#include <cstdint>

#include "render/fixed_point.h"
#include "scene/state.h"

// Row floor(v) and column floor(u), then only the low 18 bits: whatever the
// coordinates, the read stays inside the image (a column past 511 spills into
// the next row instead of wrapping within its own).
constexpr uint32_t kTexelIndexMask = kMapTexels - 1;
static_assert((kMapTexels & kTexelIndexMask) == 0, "the mask needs a power-of-two image");

inline uint32_t TexelIndex(int32_t u, int32_t v) {
  return ((static_cast<uint32_t>(FloorFixed(v)) << 9) + static_cast<uint32_t>(FloorFixed(u))) & kTexelIndexMask;
}
