#pragma once
// Texel address of a 24.8 coordinate pair in a 512 x 512 image.
#include <cstdint>

#include "render/fixed_point.h"
#include "scene/state.h"

// Row floor(v) and column floor(u), then only the low 18 bits: whatever the
// coordinates, the read stays inside the image (a column past 511 spills into
// the next row instead of wrapping within its own).
constexpr int kMapRowShift = 9;
constexpr uint32_t kMapColumnMask = kMapSize - 1;
constexpr uint32_t kTexelIndexMask = kMapTexels - 1;
static_assert(1 << kMapRowShift == kMapSize && (kMapTexels & kTexelIndexMask) == 0,
              "the masks need a power-of-two image");

// Row floor(v) x 512 + column floor(u), not yet reduced to the image.
inline uint32_t TexelOffset(int32_t u, int32_t v) {
  return (static_cast<uint32_t>(FloorFixed(v)) << kMapRowShift) + static_cast<uint32_t>(FloorFixed(u));
}

inline uint32_t TexelIndex(int32_t u, int32_t v) { return TexelOffset(u, v) & kTexelIndexMask; }

// TexelIndex of each lane of a lane set L (render/lanes4.h).
template <class L>
typename L::I32 TexelIndexLanes(typename L::I32 u, typename L::I32 v) {
  const typename L::I32 row = L::template ShiftLeft<kMapRowShift>(L::template ShiftRightArith<kFrac24_8>(v));
  return L::And(L::Add(row, L::template ShiftRightArith<kFrac24_8>(u)),
                L::Splat(static_cast<int32_t>(kTexelIndexMask)));
}
