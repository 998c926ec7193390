// Frames shared among worker threads: every pixel's colour and depth equal
// the one-thread frame's for any thread count, in every mode, at any zoom,
// after TAB, for a user's model and for a big generated one; the TAB rebuild on the workers equals
// the one-thread maps; and the pool runs each task once on every worker, or
// on those that join it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/window_proc.h"
#include "lighting/light_maps.h"
#include "render/frame.h"
#include "scene/state.h"
#include "model/user_mesh.h"
#include "base/worker_pool.h"
#include "sample_files.h"
#include "tools/lib/model_3ds.h"

namespace {

constexpr int kThreadCounts[] = {2, 3, 5, 8, 16};
constexpr int kPoolCount = sizeof kThreadCounts / sizeof kThreadCounts[0];

// One pool per thread count, started once for the whole run.
WorkerPool* Pools() {
  static WorkerPool* const pools = [] {
    auto* p = new WorkerPool[kPoolCount];  // kept to the end of the run
    for (int i = 0; i < kPoolCount; ++i) StartWorkerPool(p[i], kThreadCounts[i]);
    return p;
  }();
  return pools;
}

std::unique_ptr<Scene> KnotScene() {
  auto scene = std::make_unique<Scene>();
  PrepareScene(*scene);
  return scene;
}

struct Frame {
  ColorBuffer color;
  DepthBuffer depth;
};

// Both buffers are filled with a pattern first: a pixel the frame fails to
// clear or draw cannot keep the previous frame's value.
void Render(Scene& scene, WorkerPool* pool, Frame& out) {
  std::memset(&scene.colorBuffer, 0xA5, sizeof(ColorBuffer));
  std::memset(&scene.depthBuffer, 0xA5, sizeof(DepthBuffer));
  scene.workers = pool;
  RenderFrame(scene);
  scene.workers = nullptr;
  out.color = scene.colorBuffer;
  out.depth = scene.depthBuffer;
}

// The first pixel where two frames differ, or -1.
int FirstDifference(const Frame& a, const Frame& b) {
  if (std::memcmp(&a, &b, sizeof(Frame)) == 0) return -1;
  for (int i = 0; i < kScreenPixels; ++i)
    if (a.color.pixels[i] != b.color.pixels[i] || a.depth.cells[i] != b.depth.cells[i]) return i;
  return -1;
}

// The scene's present state drawn alone and by each pool named; a failure names the first pixel.
void ExpectSameAsOneThread(Scene& scene, const std::vector<int>& poolIndexes, const std::string& what) {
  auto alone = std::make_unique<Frame>();
  auto shared = std::make_unique<Frame>();
  Render(scene, nullptr, *alone);
  for (int i : poolIndexes) {
    Render(scene, &Pools()[i], *shared);
    const int at = FirstDifference(*alone, *shared);
    EXPECT_EQ(at, -1) << what << ", " << kThreadCounts[i] << " threads: pixel " << at % kScreenWidth << ", row "
                      << at / kScreenWidth;
  }
}

const std::vector<int> kEveryPool = {0, 1, 2, 3, 4};

// Unoptimised and sanitizer builds draw many times slower: there every
// seventh frame, and every seventeenth under the thread checker.
#if defined(__SANITIZE_THREAD__)
constexpr uint32_t kFrameStride = 17;
#elif defined(NDEBUG)
constexpr uint32_t kFrameStride = 1;
#else
constexpr uint32_t kFrameStride = 7;
#endif

// Every frame of a turn in every mode; each (frame, mode) against one of the
// thread counts in turn, so every count meets every mode many times.
TEST(ThreadedFrameTest, EveryFrameOfATurnInEveryMode) {
  auto scene = KnotScene();
  for (uint32_t frame = 0; frame < 256; frame += kFrameStride) {
    for (uint8_t mode = 0; mode < 8; ++mode) {
      scene->view.renderMode = mode;
      scene->frameCounter = frame;
      ExpectSameAsOneThread(*scene, {static_cast<int>((frame + mode) % kPoolCount)},
                            "frame " + std::to_string(frame) + " mode " + std::to_string(mode));
    }
  }
}

// Scales the keys reach and scales past them: the zoom-out floor (0 and the
// smallest subnormal), infinity either way, NaN, the largest finite floats,
// and the start-up views zoomed in and out a few steps.
TEST(ThreadedFrameTest, ExtremeZoomsInEveryModeAndThreadCount) {
  auto scene = KnotScene();
  std::vector<float> scales = {0.0f,
                               1e-45f,
                               1e-30f,
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN(),
                               3e38f,
                               1e6f,
                               0.5f};
  float in = 10.0f, out = 10.0f;
  for (int press = 0; press < 12; ++press) {
    in *= scene->view.zoomInFactor;
    out *= scene->view.zoomOutFactor;
  }
  scales.push_back(in);
  scales.push_back(out);
  for (float scale : scales) {
    for (uint8_t mode = 0; mode < 8; ++mode) {
      scene->view.renderMode = mode;
      scene->view.scale = scale;
      scene->frameCounter = (mode * 53u + 9u) & 255;
      ExpectSameAsOneThread(*scene, kEveryPool, "scale " + std::to_string(scale) + " mode " + std::to_string(mode));
    }
  }
}

// Few faces or none on the screen: fewer rows than bands, a last run of
// faces shorter than the others, faces above or below the screen or of no
// height, and no faces at all.
TEST(ThreadedFrameTest, FewFacesOrNoneOnTheScreen) {
  constexpr uint32_t kAll = ~0u;
  const struct {
    uint32_t faces;
    int16_t centerY;
    float scale;
  } cases[] = {{0, 225, 10.0f},     {1, 225, 10.0f},     {45, 225, 10.0f}, {kAll, -2000, 10.0f},
               {kAll, 2500, 10.0f}, {kAll, 225, 1e-30f}, {300, 225, 0.5f}};
  for (const auto& c : cases) {
    auto scene = KnotScene();
    MeshStore& mesh = scene->mesh;
    if (c.faces != kAll) {
      ASSERT_LT(c.faces, mesh.faceCount);
      mesh.faceCount = c.faces;
      mesh.faces[c.faces] = {kFaceTerminatorIndex, kFaceTerminatorIndex, 0};
    }
    scene->view.centerY = c.centerY;
    scene->view.scale = c.scale;
    for (uint8_t mode = 0; mode < 8; ++mode) {
      scene->view.renderMode = mode;
      scene->frameCounter = 77;
      ExpectSameAsOneThread(*scene, kEveryPool,
                            std::to_string(c.faces) + " faces, centre row " + std::to_string(c.centerY) + ", scale " +
                                std::to_string(c.scale) + ", mode " + std::to_string(mode));
    }
  }
}

uint16_t gSeed = 0;
uint16_t ReadSeed() { return gSeed; }

// TAB on the workers rebuilds both maps exactly as one thread does, and the
// frames after it agree too.
TEST(ThreadedFrameTest, TabRebuildsTheSameMapsAndFrames) {
  auto alone = KnotScene();
  auto shared = KnotScene();
  for (uint16_t seed : {uint16_t{1}, uint16_t{0x1234}, uint16_t{0xBEEF}, uint16_t{65535}}) {
    gSeed = seed;
    HandleWindowMessage(*alone, kWmKeyDown, kVkTab, ReadSeed);
    for (int i = 0; i < kPoolCount; ++i) {
      // The new lights, and maps cleared so that nothing left over can pass for a rebuilt texel.
      shared->lightTable = alone->lightTable;
      std::memset(&shared->sphereLightMap, 0, sizeof(Image32));
      std::memset(&shared->spotLightMap, 0, sizeof(Image32));
      shared->workers = &Pools()[i];
      BuildLightMaps(shared->lightTable, shared->view, shared->sphereLightMap, shared->spotLightMap, shared->workers);
      shared->workers = nullptr;
      EXPECT_EQ(std::memcmp(&shared->sphereLightMap, &alone->sphereLightMap, sizeof(Image32)), 0)
          << seed << ", " << kThreadCounts[i] << " threads";
      EXPECT_EQ(std::memcmp(&shared->spotLightMap, &alone->spotLightMap, sizeof(Image32)), 0)
          << seed << ", " << kThreadCounts[i] << " threads";
    }
    for (uint8_t mode = 0; mode < 8; ++mode) {
      alone->view.renderMode = mode;
      alone->frameCounter = (seed + mode * 31u) & 255;
      ExpectSameAsOneThread(*alone, kEveryPool, "seed " + std::to_string(seed) + " mode " + std::to_string(mode));
    }
  }
}

// A spot radius the response tables do not cover: the sphere map shared,
// the spot map built the slow way, both as on one thread.
TEST(ThreadedFrameTest, LightMapsAtAnotherSpotRadius) {
  auto alone = KnotScene();
  auto shared = KnotScene();
  for (int16_t radius : {int16_t{200}, int16_t{300}}) {
    alone->view.spotRadius = radius;
    BuildLightMaps(alone->lightTable, alone->view, alone->sphereLightMap, alone->spotLightMap, nullptr);
    for (int i : {0, kPoolCount - 1}) {
      shared->view.spotRadius = radius;
      std::memset(&shared->sphereLightMap, 0, sizeof(Image32));
      std::memset(&shared->spotLightMap, 0, sizeof(Image32));
      BuildLightMaps(shared->lightTable, shared->view, shared->sphereLightMap, shared->spotLightMap, &Pools()[i]);
      EXPECT_EQ(std::memcmp(&shared->sphereLightMap, &alone->sphereLightMap, sizeof(Image32)), 0)
          << radius << ", " << kThreadCounts[i] << " threads";
      EXPECT_EQ(std::memcmp(&shared->spotLightMap, &alone->spotLightMap, sizeof(Image32)), 0)
          << radius << ", " << kThreadCounts[i] << " threads";
    }
  }
}

// The whole TAB key through the window procedure with a pool: the maps it
// leaves equal those of the key handled alone, with maps cleared beforehand
// so that nothing left over can pass for a rebuilt texel.
TEST(ThreadedFrameTest, TabKeyOnThePoolLeavesTheOneThreadMaps) {
  auto alone = KnotScene();
  auto shared = KnotScene();
  gSeed = 0x5A5A;
  HandleWindowMessage(*alone, kWmKeyDown, kVkTab, ReadSeed);
  std::memset(&shared->sphereLightMap, 0, sizeof(Image32));
  std::memset(&shared->spotLightMap, 0, sizeof(Image32));
  shared->workers = &Pools()[kPoolCount - 1];
  HandleWindowMessage(*shared, kWmKeyDown, kVkTab, ReadSeed);
  shared->workers = nullptr;
  EXPECT_EQ(std::memcmp(&shared->sphereLightMap, &alone->sphereLightMap, sizeof(Image32)), 0);
  EXPECT_EQ(std::memcmp(&shared->spotLightMap, &alone->spotLightMap, sizeof(Image32)), 0);
}

// A user's model: a mesh other than the knot, framed by its own scale.
TEST(ThreadedFrameTest, UserModelInEveryModeAndThreadCount) {
  NEED_SAMPLE_FILES();
  const std::filesystem::path file = sample_files::kFolder / "skull.3ds";
  auto scene = std::make_unique<Scene>();
  char error[kLoadErrorSize];
  ASSERT_TRUE(LoadMeshFile(file.string().c_str(), *scene, error, sizeof error)) << error;
  PrepareSceneFromMesh(*scene);
  const float framed = scene->view.scale;
  for (float zoom : {1.0f, 4.0f}) {
    for (uint8_t mode = 0; mode < 8; ++mode) {
      scene->view.renderMode = mode;
      scene->view.scale = framed * zoom;
      scene->frameCounter = (mode * 29u + 140u) & 255;
      ExpectSameAsOneThread(*scene, kEveryPool, "zoom " + std::to_string(zoom) + " mode " + std::to_string(mode));
    }
  }
}

// A generated model of 50,000 faces: big enough that the vertices' and the
// faces' pieces grow past their smallest size for the few threads and the
// faces' for many, and that hundreds of faces share a band.
TEST(ThreadedFrameTest, BigModelInEveryModeAndThreadCount) {
  const std::vector<uint8_t> bytes = MakeSphereModel3ds(250, 100, 20.25f);
  auto scene = std::make_unique<Scene>();
  char error[kLoadErrorSize];
  ASSERT_TRUE(LoadMeshBytes("sphere.3ds", bytes.data(), bytes.size(), *scene, error, sizeof error)) << error;
  PrepareSceneFromMesh(*scene);
  for (uint8_t mode = 0; mode < 8; ++mode) {
    scene->view.renderMode = mode;
    scene->frameCounter = (mode * 37u + 11u) & 255;
    ExpectSameAsOneThread(*scene, kEveryPool, "mode " + std::to_string(mode));
  }
}

// A task runs exactly once on each worker per call, the caller being worker
// 0, and what the workers wrote is seen by the caller when the call returns.
TEST(WorkerPoolTest, EachTaskRunsOnceOnEveryWorker) {
  struct Tally {
    int runs[kMaxThreads];
    std::atomic<int> total;
  };
  for (int i = 0; i < kPoolCount; ++i) {
    WorkerPool& pool = Pools()[i];
    ASSERT_EQ(pool.threadCount, kThreadCounts[i]);
    Tally tally{};
    for (int call = 1; call <= 500; ++call) {
      RunOnWorkers(
          pool,
          [](void* context, int worker, int threadCount) {
            auto& t = *static_cast<Tally*>(context);
            ++t.runs[worker];
            t.total.fetch_add(threadCount, std::memory_order_relaxed);
          },
          &tally);
      for (int w = 0; w < pool.threadCount; ++w) ASSERT_EQ(tally.runs[w], call) << w;
    }
    EXPECT_EQ(tally.total.load(), 500 * pool.threadCount * pool.threadCount);
  }
}

// Workers that have gone to sleep between tasks are woken for each one: by
// the caller or by a worker woken before them, with tasks of uneven length so
// that a worker may be asleep again before its fellows are awake. A wake-up
// lost hangs the call. A pool with more threads than processors never polls:
// there every task wakes every worker, and the caller sleeps until the last
// is done.
TEST(WorkerPoolTest, WorkersAsleepBetweenTasksAreWokenForEach) {
  struct Tally {
    int runs[kMaxThreads];
    int call;
  };
  const int overProcessors = std::min(AvailableProcessorCount() + 1, kMaxThreads);
  for (const int threads : {2, 6, overProcessors}) {
    WorkerPool pool;
    ASSERT_TRUE(StartWorkerPool(pool, threads));
    Tally tally{};
    for (tally.call = 1; tally.call <= 400; ++tally.call) {
      RunOnWorkers(
          pool,
          [](void* context, int worker, int) {
            auto& t = *static_cast<Tally*>(context);
            ++t.runs[worker];
            for (int i = (t.call * 7 + worker * 3) % 5 * 1000; i > 0; --i) PauseWhileWaiting();
          },
          &tally);
      for (int w = 0; w < pool.threadCount; ++w) ASSERT_EQ(tally.runs[w], tally.call) << threads << " " << w;
    }
    StopWorkerPool(pool);
  }
}

// A task of claimed pieces, run on the workers that join: the caller runs it
// every time, a worker at most once a call, every piece is done once and
// seen by the caller on return. The caller's run here often ends before the
// workers are awake, so many come late; such a worker must pass the task by
// and take the next one once, whichever kind it is (a task for every worker
// follows each call), and a pool stopped right after a call must still end
// every thread (a wake-up lost there hangs the test). With more threads than
// processors the caller sleeps until the last worker that joined is done.
TEST(WorkerPoolTest, LateWorkersPassJoiningTasksBy) {
  constexpr int kPieces = 64;
  struct Claims {
    std::atomic<int> nextPiece;
    int pieceRuns[kPieces];
    int joins[kMaxThreads];
    int everyRuns[kMaxThreads];
    int call;
  };
  const int overProcessors = std::min(AvailableProcessorCount() + 1, kMaxThreads);
  for (const int threads : {2, 6, overProcessors}) {
    for (int start = 0; start < 5; ++start) {
      WorkerPool pool;
      ASSERT_TRUE(StartWorkerPool(pool, threads));
      Claims claims{};
      for (claims.call = 1; claims.call <= 200; ++claims.call) {
        claims.nextPiece.store(0, std::memory_order_relaxed);
        RunOnJoiningWorkers(
            pool,
            [](void* context, int worker, int) {
              auto& c = *static_cast<Claims*>(context);
              ++c.joins[worker];
              for (int piece; (piece = c.nextPiece.fetch_add(1, std::memory_order_relaxed)) < kPieces;)
                ++c.pieceRuns[piece];
            },
            &claims);
        for (int p = 0; p < kPieces; ++p) ASSERT_EQ(claims.pieceRuns[p], claims.call) << threads << " piece " << p;
        ASSERT_EQ(claims.joins[0], claims.call);
        for (int w = 1; w < pool.threadCount; ++w) ASSERT_LE(claims.joins[w], claims.call) << threads << " " << w;
        if (claims.call % 2 == 0) continue;
        RunOnWorkers(
            pool, [](void* context, int worker, int) { ++static_cast<Claims*>(context)->everyRuns[worker]; }, &claims);
        for (int w = 0; w < pool.threadCount; ++w)
          ASSERT_EQ(claims.everyRuns[w], (claims.call + 1) / 2) << threads << " " << w;
      }
      StopWorkerPool(pool);
    }
  }
}

// A pool may be stopped and started again, and asks for more threads than
// allowed, or fewer than one, are clamped.
TEST(WorkerPoolTest, StartsAndStopsAgainAndClampsTheCount) {
  const struct {
    int asked;
    int started;
  } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {4, 4}, {kMaxThreads + 10, kMaxThreads}, {2, 2}};
  WorkerPool pool;
  for (const auto& c : cases) {
    ASSERT_TRUE(StartWorkerPool(pool, c.asked)) << c.asked;
    EXPECT_EQ(pool.threadCount, c.started) << c.asked;
    std::atomic<int> runs{0};
    RunOnWorkers(
        pool, [](void* context, int, int) { static_cast<std::atomic<int>*>(context)->fetch_add(1); }, &runs);
    EXPECT_EQ(runs.load(), c.started) << c.asked;
    StopWorkerPool(pool);
    EXPECT_EQ(pool.threadCount, 1);
  }
  const int processors = AvailableProcessorCount();
  EXPECT_GE(processors, 1);
  EXPECT_LE(processors, kMaxThreads);
}

// The programs' threads: as many as asked (0: one per processor), never more
// than the processors the process may run on; the pool started has that many.
TEST(WorkerPoolTest, SceneWorkersNeverOutnumberTheProcessors) {
  const struct {
    int asked;
    int processors;
    int sharing;
  } cases[] = {{0, 1, 1}, {0, 15, 15}, {1, 15, 1}, {2, 15, 2}, {15, 15, 15}, {16, 15, 15},
               {2, 2, 2}, {16, 2, 2},  {64, 2, 2}, {64, 1, 1}, {2, 1, 1},    {64, 64, 64}};
  for (const auto& c : cases)
    EXPECT_EQ(SharingThreadCount(c.asked, c.processors), c.sharing) << c.asked << " asked on " << c.processors;

  const int processors = AvailableProcessorCount();
  for (const int asked : {0, 1, 2, processors, processors + 1, kMaxThreads}) {
    auto scene = std::make_unique<Scene>();
    WorkerPool pool;
    StartSceneWorkers(*scene, pool, asked);
    const int expected = asked == 0 ? processors : std::min(asked, processors);
    EXPECT_EQ(scene->workers == nullptr ? 1 : scene->workers->threadCount, expected) << asked << " asked";
    StopSceneWorkers(*scene, pool);
  }
}

// Shares of a range are adjacent, in worker order, and cover it exactly.
TEST(WorkerPoolTest, SharesCoverTheRangeInOrder) {
  for (int count : {0, 1, 7, 450, 512, 65537}) {
    for (int threads : {1, 2, 3, 16, 64}) {
      int next = 0;
      for (int w = 0; w < threads; ++w) {
        const WorkRange share = ShareOf(count, w, threads);
        ASSERT_EQ(share.first, next) << count << " " << threads << " " << w;
        ASSERT_LE(share.first, share.end) << count << " " << threads << " " << w;
        ASSERT_LE(share.end - share.first, count / threads + 1) << count << " " << threads << " " << w;
        next = share.end;
      }
      EXPECT_EQ(next, count) << count << " " << threads;
    }
  }
}

}  // namespace
