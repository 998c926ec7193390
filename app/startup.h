#pragma once
#include "scene/state.h"

// The scene half of start-up, in its fixed order: mesh, normals, lights,
// both light maps, noise, texture coordinates, stripes.
void PrepareScene(Scene& scene);

// The same order after the mesh step, for a mesh already in scene.mesh (a
// user's file, read and framed by LoadMeshFile before the window opened).
void PrepareSceneFromMesh(Scene& scene);
