// A user's model of 50,000 faces (a rippled torus, 250 x 100 quads, made
// here, not read from a file in the tree). Targets: a frame in every mode at
// most 8 ms on one core and at most 2 ms on all of them; the start-up of the
// file (read, check, place, the mesh steps and both light maps, as the
// programs do it) at most 100 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "render/frame.h"
#include "model/user_mesh.h"
#include "tools/lib/model_3ds.h"
#include "turn_frames.h"

namespace {

constexpr int kRings = 250;
constexpr int kSides = 100;

// The model written once to a file of its own, as a user would give it.
const std::string& ModelPath() {
  static const std::string path = [] {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("orbis_bench_torus_" + std::to_string(::getpid()) + ".3ds");
    const std::vector<uint8_t> bytes = MakeTorusModel3ds(kRings, kSides);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    std::atexit([] { std::filesystem::remove(ModelPath()); });
    return file.string();
  }();
  return path;
}

Scene& LoadedScene() {
  static Scene* const scene = [] {
    auto* s = new Scene;  // kept: too large for the stack, never freed before exit
    char error[kLoadErrorSize];
    if (!LoadMeshFile(ModelPath().c_str(), *s, error, sizeof error)) std::fprintf(stderr, "%s\n", error);
    PrepareSceneFromMesh(*s);
    return s;
  }();
  return *scene;
}

void BM_BigModelStartUp(benchmark::State& state) {
  static Scene scene;
  const std::string& path = ModelPath();
  for (auto _ : state) {
    scene.lightTable = LightTable{};
    scene.randomState = 0;
    char error[kLoadErrorSize];
    if (!LoadMeshFile(path.c_str(), scene, error, sizeof error)) state.SkipWithError(error);
    PrepareSceneFromMesh(scene);
    benchmark::DoNotOptimize(scene.stripeTexture.texels[0]);
  }
  state.counters["faces"] = scene.mesh.faceCount;
}
BENCHMARK(BM_BigModelStartUp)->Unit(benchmark::kMillisecond);

// The median frame over whole turns, as for the knot.
void BM_BigModelFrame(benchmark::State& state) {
  Scene& scene = LoadedScene();
  scene.view.renderMode = static_cast<uint8_t>(state.range(0));
  TimeTurnFrames(state, scene);
  state.counters["faces"] = scene.mesh.faceCount;
}
BENCHMARK(BM_BigModelFrame)->DenseRange(0, 7)->Iterations(256 * 2)->Unit(benchmark::kMicrosecond);

// The same frames shared among one thread per processor, as the programs run.
void BM_BigModelFrameAllCores(benchmark::State& state) {
  Scene& scene = LoadedScene();
  static WorkerPool pool;
  StartSceneWorkers(scene, pool, 0);
  scene.view.renderMode = static_cast<uint8_t>(state.range(0));
  TimeTurnFrames(state, scene);
  state.counters["threads"] = scene.workers ? scene.workers->threadCount : 1;
  StopSceneWorkers(scene, pool);
}
BENCHMARK(BM_BigModelFrameAllCores)->DenseRange(0, 7)->Iterations(256 * 4)->Unit(benchmark::kMicrosecond);

// Modes 2..7 in one pass and in two (render/visible_pass.h), on one core.
void BM_BigModelFramePasses(benchmark::State& state) {
  Scene& scene = LoadedScene();
  scene.view.renderMode = static_cast<uint8_t>(state.range(0));
  TimeTurnFramesInPasses(state, scene);
}
BENCHMARK(BM_BigModelFramePasses)->Apply(EachModeInOneAndTwoPasses)->Iterations(256 * 2)->Unit(benchmark::kMicrosecond);

}  // namespace
