#pragma once
#include "scene/state.h"

// Clears both buffers, turns the mesh by the frame's angle and draws every face.
void RenderFrame(Scene& scene);

// A rotated vertex on the screen: round(c x scale + offset) per axis, -32768
// where that leaves 16 bits or is not a number.
ScreenVertex ProjectVertex(const Vector3& rotated, const ViewSettings& view);
