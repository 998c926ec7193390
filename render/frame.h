#pragma once
#include "base/numeric.h"
#include "scene/state.h"

// Clears both buffers, turns the mesh by the frame's angle and draws every face.
void RenderFrame(Scene& scene);

// value x scale + offset is exact in extended precision (a float product
// has 48 significant bits) and rounded once; outside 16 bits it is -32768.
inline int16_t ProjectAxis(float value, float scale, int16_t offset) {
  return RoundProductSumToInt16(value, scale, offset);
}

// A rotated vertex on the screen: round(c x scale + offset) per axis, -32768
// where that leaves 16 bits or is not a number. Inline: it runs for every
// vertex of every frame.
inline ScreenVertex ProjectVertex(const Vector3& p, const ViewSettings& view) {
  return {ProjectAxis(p.x, view.scale, view.centerX), ProjectAxis(p.y, view.scale, view.centerY),
          ProjectAxis(p.z, view.scale, view.depthOffset)};
}
