/*
 * Fills in a scene's derived data before the first frame, and attaches or detaches the threads
 * that share its work. BuildLightMaps is handed scene.workers, so only threads started before the
 * preparation can share that step.
 */
#include "app/startup.h"

#include "lighting/light_maps.h"
#include "lighting/textures.h"
#include "model/mesh_prep.h"
#include "model/mesh_reader.h"

void PrepareScene(Scene& scene) {
  LoadEmbeddedMesh(scene.mesh);
  PrepareSceneFromMesh(scene);
}

void PrepareSceneFromMesh(Scene& scene) {
  ComputeFaceNormals(scene.mesh);
  ComputeVertexNormals(scene.mesh);
  NormalizeLights(scene.lightTable);
  BuildLightMaps(scene.lightTable, scene.view, scene.sphereLightMap, scene.spotLightMap, scene.workers);
  BuildNoiseTexture(scene.randomState, scene.noiseTexture);
  ComputeSphericalTexCoords(scene.mesh, scene.view);
  BuildStripeTexture(scene.stripeTexture);
}

// With 4 processors, 0 and 16 both give 4, while 3 gives 3.
int SharingThreadCount(int asked, int processors) { return asked > 0 && asked < processors ? asked : processors; }

void StartSceneWorkers(Scene& scene, WorkerPool& pool, int threads) {
  const int count = SharingThreadCount(threads, AvailableProcessorCount());
  if (count <= 1) return;
  StartWorkerPool(pool, count);
  scene.workers = &pool;
}

void StopSceneWorkers(Scene& scene, WorkerPool& pool) {
  // Cleared first, so the scene never points at a stopped pool.
  scene.workers = nullptr;
  StopWorkerPool(pool);
}
