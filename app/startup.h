#pragma once
#include "scene/state.h"
#include "scene/worker_pool.h"

// The scene half of start-up, in its fixed order: mesh, normals, lights,
// both light maps, noise, texture coordinates, stripes.
void PrepareScene(Scene& scene);

// The same order after the mesh step, for a mesh already in scene.mesh (a
// user's file, read and framed by LoadMeshFile before the window opened).
void PrepareSceneFromMesh(Scene& scene);

// Shares the scene's frames and light-map rebuilds among `threads` threads
// (0: one per processor this process may run on); with 1 none is started.
void StartSceneWorkers(Scene& scene, WorkerPool& pool, int threads);

// Ends those threads; the scene is then drawn on the calling thread alone.
void StopSceneWorkers(Scene& scene, WorkerPool& pool);
