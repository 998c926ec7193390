#pragma once
#include "scene/state.h"

// The scene half of start-up, in its fixed order: mesh, normals, lights,
// spot map, sphere map, noise, texture coordinates, stripes.
void PrepareScene(Scene& scene);
