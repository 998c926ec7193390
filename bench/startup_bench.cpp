// Start-up and TAB costs. Targets: PrepareScene under 40 ms on one core, a
// TAB rebuild (new lights and both maps) under 15 ms on one core and under
// 1 ms on all of them.
#include <benchmark/benchmark.h>

#include "app/startup.h"
#include "lighting/light_maps.h"
#include "lighting/light_maps_reference.h"
#include "lighting/lights.h"
#include "lighting/textures.h"
#include "model/mesh_prep.h"
#include "model/mesh_reader.h"

namespace {

// Shared by the benchmarks below and left as the last one made it, so each resets or rebuilds the
// parts its figure depends on.
Scene scene;

void BM_PrepareScene(benchmark::State& state) {
  for (auto _ : state) {
    // NormalizeLights works on the table in place and the noise advances randomState. Resetting
    // both makes every pass do the work of a first start.
    scene.lightTable = LightTable{};
    scene.randomState = 0;
    PrepareScene(scene);
    benchmark::DoNotOptimize(scene.stripeTexture.texels[0]);
  }
}
BENCHMARK(BM_PrepareScene)->Unit(benchmark::kMillisecond);

// Argument: the threads asked to share the rebuild (1: none started; 0: one
// per processor; 64 gets one per processor too, and must cost no more).
void BM_TabRebuild(benchmark::State& state) {
  WorkerPool pool;
  StartSceneWorkers(scene, pool, static_cast<int>(state.range(0)));
  uint16_t seed = 1;
  for (auto _ : state) {
    RandomizeLights(scene.lightTable, scene.randomState, seed);
    NormalizeLights(scene.lightTable);
    BuildLightMaps(scene.lightTable, scene.view, scene.sphereLightMap, scene.spotLightMap, scene.workers);
    benchmark::DoNotOptimize(scene.spotLightMap.texels[0]);
    seed = static_cast<uint16_t>(seed * 40503u + 1u);
  }
  StopSceneWorkers(scene, pool);
}
BENCHMARK(BM_TabRebuild)->Arg(1)->Arg(2)->Arg(0)->Arg(kMaxThreads)->Unit(benchmark::kMillisecond);

// A fresh table rather than scene.lightTable, which BM_TabRebuild leaves holding random lights.
LightTable DefaultLights() {
  LightTable table;
  NormalizeLights(table);
  return table;
}

template <void (*Build)(const LightTable&, const ViewSettings&, Image32&)>
void BM_LightMap(benchmark::State& state) {
  const LightTable table = DefaultLights();
  for (auto _ : state) {
    Build(table, scene.view, scene.sphereLightMap);
    benchmark::DoNotOptimize(scene.sphereLightMap.texels[0]);
  }
}
BENCHMARK(BM_LightMap<BuildSphereLightMap>)->Name("BM_SphereLightMap")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LightMap<BuildSpotLightMap>)->Name("BM_SpotLightMap")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LightMap<BuildSphereLightMapReference>)->Name("BM_SphereLightMapReference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LightMap<BuildSpotLightMapReference>)->Name("BM_SpotLightMapReference")->Unit(benchmark::kMillisecond);

void BM_NoiseTexture(benchmark::State& state) {
  for (auto _ : state) {
    // Restarted in each pass so that the same noise is built every time; being local, it leaves
    // scene.randomState alone.
    uint16_t randomState = 0;
    BuildNoiseTexture(randomState, scene.noiseTexture);
    benchmark::DoNotOptimize(scene.noiseTexture.texels[0]);
  }
}
BENCHMARK(BM_NoiseTexture)->Unit(benchmark::kMillisecond);

void BM_MeshPreparation(benchmark::State& state) {
  // Loaded once, outside the timed loop: the figure covers the normals and texture coordinates but
  // not the reading.
  LoadEmbeddedMesh(scene.mesh);
  for (auto _ : state) {
    ComputeFaceNormals(scene.mesh);
    ComputeVertexNormals(scene.mesh);
    ComputeSphericalTexCoords(scene.mesh, scene.view);
    benchmark::DoNotOptimize(scene.mesh.texCoords[0]);
  }
}
BENCHMARK(BM_MeshPreparation)->Unit(benchmark::kMillisecond);

}  // namespace
