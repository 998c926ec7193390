// Bands drawn in two passes (the depths alone, then only the faces nearest
// at some pixel) leave every pixel's colour and depth as one pass does: in
// every mode, over a turn, after TAB, at extreme zooms, by every span form,
// on one thread and shared, on the knot, the sample models and a generated
// sphere; with faces that tie in depth, and nearer faces the textured
// filler skips; and as the timing chooses, frame after frame, as the
// choice flips. Each frame leaves the marks clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/window_proc.h"
#include "base/cpu_features.h"
#include "base/worker_pool.h"
#include "model/user_mesh.h"
#include "render/frame.h"
#include "render/visible_pass.h"
#include "sample_files.h"
#include "scene/state.h"
#include "tools/lib/model_3ds.h"

namespace {

constexpr int kThreadCounts[] = {1, 3, 8, 16};  // 1: no pool, the frame on this thread

WorkerPool* PoolFor(int threads) {
  static WorkerPool* const pools = [] {
    auto* p = new WorkerPool[std::size(kThreadCounts)];  // kept to the end of the run
    for (size_t i = 1; i < std::size(kThreadCounts); ++i) StartWorkerPool(p[i], kThreadCounts[i]);
    return p;
  }();
  for (size_t i = 1; i < std::size(kThreadCounts); ++i)
    if (kThreadCounts[i] == threads) return &pools[i];
  return nullptr;
}

struct Frame {
  ColorBuffer color;
  DepthBuffer depth;
};

// Both buffers hold a pattern first, so a pixel that the frame leaves alone
// cannot pass for a drawn one.
void Render(Scene& scene, ShadingPasses passes, int threads, Frame& out) {
  std::memset(&scene.colorBuffer, 0xA5, sizeof(ColorBuffer));
  std::memset(&scene.depthBuffer, 0xA5, sizeof(DepthBuffer));
  ChooseShadingPasses(passes);
  scene.workers = PoolFor(threads);
  RenderFrame(scene);
  scene.workers = nullptr;
  ChooseShadingPasses(ShadingPasses::kByTiming);
  out.color = scene.colorBuffer;
  out.depth = scene.depthBuffer;
}

bool MarksAreClear(const MeshStore& mesh) {
  const uint64_t* const marks = mesh.faceMarks;
  const size_t words = kMaxThreads * size_t{FaceMarkWords(mesh.faceCapacity)};
  return std::all_of(marks, marks + words, [](uint64_t word) { return word == 0; });
}

// The scene's present state in one pass on one thread, then in two on
// `threads`; a failure names the first pixel that differs.
void ExpectTwoPassesAsOne(Scene& scene, int threads, const std::string& what) {
  auto one = std::make_unique<Frame>();
  auto two = std::make_unique<Frame>();
  Render(scene, ShadingPasses::kOne, 1, *one);
  Render(scene, ShadingPasses::kTwo, threads, *two);
  EXPECT_TRUE(MarksAreClear(scene.mesh)) << what << ", " << threads << " threads";
  if (std::memcmp(one.get(), two.get(), sizeof(Frame)) == 0) return;
  for (int i = 0; i < kScreenPixels; ++i) {
    if (one->color.pixels[i] == two->color.pixels[i] && one->depth.cells[i] == two->depth.cells[i]) continue;
    ADD_FAILURE() << what << ", " << threads << " threads: pixel " << i % kScreenWidth << ", row " << i / kScreenWidth
                  << " colour " << std::hex << two->color.pixels[i] << " for " << one->color.pixels[i] << ", depth "
                  << two->depth.cells[i] << " for " << one->depth.cells[i];
    return;
  }
}

int ThreadsOf(uint32_t k) { return kThreadCounts[k % std::size(kThreadCounts)]; }

std::unique_ptr<Scene> KnotScene() {
  auto scene = std::make_unique<Scene>();
  PrepareScene(*scene);
  return scene;
}

// Unoptimised and sanitizer builds draw many times slower: there fewer frames.
#if defined(__SANITIZE_THREAD__)
constexpr uint32_t kFrameStride = 29;
#elif defined(NDEBUG)
constexpr uint32_t kFrameStride = 1;
#else
constexpr uint32_t kFrameStride = 11;
#endif

TEST(ThreadedShadingPassesTest, KnotOverATurnInEveryMode) {
  auto scene = KnotScene();
  for (uint32_t frame = 0; frame < 256; frame += kFrameStride) {
    for (uint8_t mode = 0; mode < 8; ++mode) {
      scene->view.renderMode = mode;
      scene->frameCounter = frame;
      ExpectTwoPassesAsOne(*scene, ThreadsOf(frame + mode),
                           "frame " + std::to_string(frame) + " mode " + std::to_string(mode));
    }
  }
}

uint16_t gSeed = 0;
uint16_t ReadSeed() { return gSeed; }

// New lights and zooms from the extreme to the keys' few steps either way.
TEST(ThreadedShadingPassesTest, KnotAfterTabAndAtEveryZoom) {
  auto scene = KnotScene();
  for (uint16_t seed : {uint16_t{7}, uint16_t{0xBEEF}}) {
    gSeed = seed;
    HandleWindowMessage(*scene, kWmKeyDown, kVkTab, ReadSeed);
    for (uint8_t mode = 2; mode < 8; ++mode) {
      scene->view.renderMode = mode;
      scene->frameCounter = (seed + mode * 41u) & 255;
      ExpectTwoPassesAsOne(*scene, ThreadsOf(mode), "seed " + std::to_string(seed) + " mode " + std::to_string(mode));
    }
  }
  const float scales[] = {0.0f,
                          1e-30f,
                          std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN(),
                          3e38f,
                          1e6f,
                          0.5f,
                          2.0f,
                          40.0f,
                          90.0f};
  for (float scale : scales) {
    for (uint8_t mode = 2; mode < 8; ++mode) {
      scene->view.renderMode = mode;
      scene->view.scale = scale;
      scene->frameCounter = (mode * 53u + 9u) & 255;
      ExpectTwoPassesAsOne(*scene, ThreadsOf(mode + 1),
                           "scale " + std::to_string(scale) + " mode " + std::to_string(mode));
    }
  }
}

// Each pass draws its pixels by the form the fillers use; all forms the
// processor runs give the same frame.
TEST(ThreadedShadingPassesTest, KnotByEverySpanForm) {
  auto scene = KnotScene();
  for (simd::SpanForm form : {simd::SpanForm::kScalar, simd::SpanForm::kSse41, simd::SpanForm::kAvx2}) {
    if (!simd::SpanFormRuns(form)) continue;
    simd::LimitSpanForms(form);
    for (uint8_t mode = 2; mode < 8; ++mode) {
      scene->view.renderMode = mode;
      scene->frameCounter = (mode * 19u + 100u) & 255;
      ExpectTwoPassesAsOne(*scene, ThreadsOf(mode),
                           "form " + std::to_string(static_cast<int>(form)) + " mode " + std::to_string(mode));
    }
    simd::LimitSpanForms(simd::SpanForm::kAvx2);
  }
}

// Faces added after the knot's on copies of its first vertices: at the same
// places with other texture coordinates (they tie in depth with the faces
// they copy, which come first and must keep their pixels), or a little
// farther out (nearer the eye on the near side) with coordinates outside the
// image or normals three times too long, which the textured filler skips in
// modes 4 and 2 (the first pass must skip them too, or their depths would
// hide the pixels behind them).
void AddCopiedFaces(MeshStore& mesh, bool moveOut) {
  const uint32_t vertices = mesh.vertexCount, faces = mesh.faceCount;
  const uint32_t copied = std::min({vertices, kMaxVertices - vertices, 600u});
  for (uint32_t i = 0; i < copied; ++i) {
    const uint32_t to = vertices + i;
    const float grow = moveOut ? 1.03f : 1.0f;
    mesh.vertices[to] = {mesh.vertices[i].x * grow, mesh.vertices[i].y * grow, mesh.vertices[i].z * grow};
    const float longer = moveOut && i % 3 == 1 ? 3.0f : 1.0f;
    const Vector3 n = mesh.vertexNormals[i];
    mesh.vertexNormals[to] = {n.x * longer, n.y * longer, n.z * longer};
    const TexCoord t = mesh.texCoords[i];
    mesh.texCoords[to] = moveOut && i % 3 == 2 ? TexCoord{int16_t(t.u + 600), t.v}
                                               : TexCoord{int16_t((t.u + 97) & 511), int16_t((t.v + 211) & 511)};
  }
  uint32_t added = 0;
  for (uint32_t f = 0; f < faces && faces + added < kMaxFaces; ++f) {
    const Face face = mesh.faces[f];
    if (face.a >= copied || face.b >= copied || face.c >= copied) continue;
    mesh.faces[faces + added++] = {face.a + vertices, face.b + vertices, face.c + vertices};
  }
  ASSERT_GT(added, 100u);
  mesh.vertexCount = vertices + copied;
  mesh.faceCount = faces + added;
  mesh.faces[mesh.faceCount] = {kFaceTerminatorIndex, kFaceTerminatorIndex, 0};
}

TEST(ThreadedShadingPassesTest, TiedAndSkippedFaces) {
  for (bool moveOut : {false, true}) {
    auto scene = KnotScene();
    AddCopiedFaces(scene->mesh, moveOut);
    for (uint32_t frame : {0u, 45u, 130u, 201u}) {
      for (uint8_t mode = 2; mode < 8; ++mode) {
        scene->view.renderMode = mode;
        scene->frameCounter = frame;
        ExpectTwoPassesAsOne(*scene, ThreadsOf(frame / 45 + mode),
                             std::string(moveOut ? "moved out" : "tied") + ", frame " + std::to_string(frame) +
                                 " mode " + std::to_string(mode));
      }
    }
  }
}

// The face of the knot widest on the screen unturned, first in a list cut
// to it alone or to a few: face 0 and the last face of a short run mark
// their pixels too.
uint32_t WidestFace(const MeshStore& mesh) {
  uint32_t widest = 0;
  float most = 0;
  for (uint32_t f = 0; f < mesh.faceCount; ++f) {
    const Vector3 &a = mesh.vertices[mesh.faces[f].a], &b = mesh.vertices[mesh.faces[f].b],
                  &c = mesh.vertices[mesh.faces[f].c];
    const float area = std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
    if (area > most) most = area, widest = f;
  }
  return widest;
}

TEST(ThreadedShadingPassesTest, OneFaceOrAFew) {
  for (uint32_t faces : {1u, 2u, 45u}) {
    auto scene = KnotScene();
    MeshStore& mesh = scene->mesh;
    std::swap(mesh.faces[0], mesh.faces[WidestFace(mesh)]);
    mesh.faceCount = faces;
    mesh.faces[faces] = {kFaceTerminatorIndex, kFaceTerminatorIndex, 0};
    scene->view.scale = 40.0f;
    for (uint32_t frame : {0u, 1u, 2u, 128u}) {
      for (uint8_t mode = 2; mode < 8; ++mode) {
        scene->view.renderMode = mode;
        scene->frameCounter = frame;
        ExpectTwoPassesAsOne(
            *scene, ThreadsOf(frame + mode),
            std::to_string(faces) + " faces, frame " + std::to_string(frame) + " mode " + std::to_string(mode));
      }
    }
  }
}

// The frame as the timing chooses, against one pass; whether it chose two,
// as a copy of its mode's record foretells.
bool ExpectChosenPassesAsOne(Scene& scene, int threads, const std::string& what) {
  auto one = std::make_unique<Frame>();
  auto chosen = std::make_unique<Frame>();
  Render(scene, ShadingPasses::kOne, 1, *one);
  scene.workers = PoolFor(threads);
  PassTimer foretold = PassTimerOf(scene);
  const bool two = PickNextPath(foretold, PassTimingKeyOf(scene));
  scene.workers = nullptr;
  Render(scene, ShadingPasses::kByTiming, threads, *chosen);
  EXPECT_TRUE(MarksAreClear(scene.mesh)) << what;
  EXPECT_EQ(std::memcmp(one.get(), chosen.get(), sizeof(Frame)), 0) << what << (two ? ", two passes" : ", one pass");
  return two;
}

// The timing flips the path between neighbouring frames: on the knot in
// mode 7, on one thread and on many, and after a zoom; every frame, on
// either side of a flip, draws the one pass's bits, and both paths are drawn
// within the frames that a change leaves before its timing ends.
TEST(ThreadedShadingPassesTest, ChoiceFlipsBetweenFramesByTheTiming) {
  auto scene = KnotScene();
  scene->view.renderMode = 7;
  const float defaultScale = scene->view.scale;
  for (int threads : {1, 8}) {
    for (const float scale : {defaultScale, defaultScale * 4.0f}) {
      scene->view.scale = scale;
      bool drawn[2] = {false, false};
      for (int frame = 0; frame < kFramesToSettle + 2 * kTimedFramesPerPath; ++frame) {
        scene->frameCounter = static_cast<uint32_t>(frame * 7) & 255;
        drawn[ExpectChosenPassesAsOne(*scene, threads,
                                      std::to_string(threads) + " threads, scale " + std::to_string(scale) +
                                          ", frame " + std::to_string(frame))] = true;
      }
      EXPECT_TRUE(drawn[0] && drawn[1]) << threads << " threads, scale " << scale << ": the timing drew one path only";
    }
  }
}

// The chooser fed times: the paths a record gives, frame after frame, and
// the choice it makes of them.
constexpr PassTimingKey kKnotKey = {1152, 576, 10.0f, 1};

// Times one timing of both paths, in the order the record asks for them
// (one, two, one, ...), and gives the choice that follows.
bool TimeBothPaths(PassTimer& timer, const PassTimingKey& key, const int64_t (&oneNs)[kTimedFramesPerPath],
                   const int64_t (&twoNs)[kTimedFramesPerPath]) {
  for (int k = 0; k < 2 * kTimedFramesPerPath; ++k) {
    const bool two = PickNextPath(timer, key);
    EXPECT_EQ(two, k % 2 == 1) << "timed frame " << k;
    RecordPathTime(timer, two, two ? twoNs[k / 2] : oneNs[k / 2]);
  }
  return PickNextPath(timer, key);
}

TEST(PassTimerTest, PicksTheFasterWithAMargin) {
  struct Case {
    const char* what;
    bool before;  // the choice the timing starts from
    int64_t oneNs[kTimedFramesPerPath];
    int64_t twoNs[kTimedFramesPerPath];
    bool after;
  };
  const Case cases[] = {
      {"two clearly faster", false, {1000, 1000, 1000}, {800, 800, 800}, true},
      {"one clearly faster", true, {800, 800, 800}, {1000, 1000, 1000}, false},
      {"two faster within the margin: one kept", false, {1000, 1000, 1000}, {980, 980, 980}, false},
      {"one faster within the margin: two kept", true, {980, 980, 980}, {1000, 1000, 1000}, true},
      {"one frame held up does not count", false, {5000, 1000, 5000}, {1100, 1100, 1100}, false},
      {"the least of each counts", false, {1000, 1000, 1000}, {3000, 700, 3000}, true},
      {"equal times keep the choice", true, {1000, 1000, 1000}, {1000, 1000, 1000}, true},
  };
  for (const Case& c : cases) {
    PassTimer timer;
    timer.twoPasses = c.before;
    EXPECT_EQ(TimeBothPaths(timer, kKnotKey, c.oneNs, c.twoNs), c.after) << c.what;
  }
}

TEST(PassTimerTest, TimesAgainNowAndThen) {
  PassTimer timer;
  const int64_t slow[kTimedFramesPerPath] = {2000, 2000, 2000};
  const int64_t fast[kTimedFramesPerPath] = {1000, 1000, 1000};
  ASSERT_TRUE(TimeBothPaths(timer, kKnotKey, slow, fast));
  // The choice draws kFramesBetweenTimings - 1 frames (the first of them
  // asked for by TimeBothPaths); their times change nothing.
  for (int k = 1; k < kFramesBetweenTimings - 1; ++k) {
    ASSERT_TRUE(PickNextPath(timer, kKnotKey)) << "frame " << k;
    RecordPathTime(timer, true, 1);
  }
  // Then both are timed again, and this time one is faster.
  EXPECT_FALSE(TimeBothPaths(timer, kKnotKey, fast, slow));
}

TEST(PassTimerTest, AChangeIsTimedAfterItSettles) {
  PassTimer timer;
  const int64_t slow[kTimedFramesPerPath] = {2000, 2000, 2000};
  const int64_t fast[kTimedFramesPerPath] = {1000, 1000, 1000};
  ASSERT_TRUE(TimeBothPaths(timer, kKnotKey, slow, fast));
  // A zoom goes on drawing the choice (two) for kFramesToSettle - 1 frames;
  // then the timing begins, with one pass.
  PassTimingKey zoomed = kKnotKey;
  zoomed.scale *= 1.2f;
  for (int k = 1; k < kFramesToSettle; ++k) EXPECT_TRUE(PickNextPath(timer, zoomed)) << "frame " << k;
  // Zooms while timing go on with the same timing, alternating one and two,
  // each frame at a new scale.
  for (int k = 0; k < 2 * kTimedFramesPerPath; ++k) {
    zoomed.scale *= 1.2f;
    const bool two = PickNextPath(timer, zoomed);
    EXPECT_EQ(two, k % 2 == 1) << "timed frame " << k;
    RecordPathTime(timer, two, two ? 2000 : 1000);
  }
  EXPECT_FALSE(PickNextPath(timer, zoomed));
  // Each of the other modes and thread counts has its own record: a fresh
  // one times from its first frame.
  PassTimer fresh;
  EXPECT_FALSE(PickNextPath(fresh, kKnotKey));
  RecordPathTime(fresh, false, 1000);
  EXPECT_TRUE(PickNextPath(fresh, kKnotKey));
}

void ExpectModelInTwoPassesAsOne(Scene& scene, const std::string& name) {
  for (uint8_t mode = 0; mode < 8; ++mode) {
    scene.view.renderMode = mode;
    scene.frameCounter = (mode * 37u + 11u) & 255;
    ExpectTwoPassesAsOne(scene, ThreadsOf(mode), name + " mode " + std::to_string(mode));
  }
}

TEST(ThreadedShadingPassesTest, SampleModels) {
  NEED_SAMPLE_FILES();
  for (const auto& entry : std::filesystem::directory_iterator(sample_files::kFolder)) {
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    if (extension != ".3ds") continue;
    auto scene = std::make_unique<Scene>();
    char error[kLoadErrorSize];
    if (!LoadMeshFile(entry.path().string().c_str(), *scene, error, sizeof error)) continue;  // files that show nothing
    PrepareSceneFromMesh(*scene);
    ExpectModelInTwoPassesAsOne(*scene, entry.path().filename().string());
  }
}

TEST(ThreadedShadingPassesTest, SphereOfFiftyThousandFaces) {
  const std::vector<uint8_t> bytes = MakeSphereModel3ds(250, 100, 20.25f);
  auto scene = std::make_unique<Scene>();
  char error[kLoadErrorSize];
  ASSERT_TRUE(LoadMeshBytes("sphere.3ds", bytes.data(), bytes.size(), *scene, error, sizeof error)) << error;
  PrepareSceneFromMesh(*scene);
  ExpectModelInTwoPassesAsOne(*scene, "sphere");
}

}  // namespace
