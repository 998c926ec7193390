#pragma once
#include "scene/state.h"
#include "base/worker_pool.h"

// The scene half of start-up, in its fixed order: mesh, normals, lights,
// both light maps, noise, texture coordinates, stripes.
void PrepareScene(Scene& scene);

// The same order after the mesh step, for a mesh already in scene.mesh (a
// user's file, read and framed by LoadMeshFile before the window opened).
void PrepareSceneFromMesh(Scene& scene);

// The threads that share the work when `asked` are wanted (0: one per
// processor) and the process may run on `processors`: never more than the
// processors. Threads beyond them take turns on the same processors, so a
// band waits while its thread is switched out, and the pool cannot poll:
// on 2 processors 16 threads drew the knot 30 % slower than 2, on one
// processor 64 threads 65 % slower than 1.
int SharingThreadCount(int asked, int processors);

// Shares the scene's frames and light-map rebuilds among at most `threads`
// threads (0: one per processor this process may run on), never more than
// SharingThreadCount gives; with 1 none is started.
void StartSceneWorkers(Scene& scene, WorkerPool& pool, int threads);

// Ends those threads; the scene is then drawn on the calling thread alone.
void StopSceneWorkers(Scene& scene, WorkerPool& pool);
