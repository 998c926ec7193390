#pragma once
#include "scene/state.h"

// Clears both buffers, turns the mesh by the frame's angle and draws every face.
void RenderFrame(Scene& scene);
