// Timings of the fillers of render modes 3, 6 and 7: whole faces of real
// frames (setup, walk and spans, in drawing order; the median over 32 frames
// of one turn, buffer clears not timed), and the span forms alone, scalar
// rule against the AVX2 form, on random spans of a frame's widths over a
// half-filled depth buffer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "app/startup.h"
#include "render/draw_face.h"
#include "render/frame.h"
#include "scene/numeric.h"
#include "render/bump_spot_stripe_triangle.h"
#include "render/bump_spot_triangle.h"
#include "render/simd.h"
#include "render/spot_stripe_triangle.h"

namespace {

Scene& Images() {
  static Scene* const scene = [] {
    auto* s = new Scene;
    PrepareScene(*s);
    return s;
  }();
  return *scene;
}

struct SpotFace {
  ScreenVertex v[3];
  TexCoord tex[3];
  MapCoord map[3];
};
using SpotFrame = std::vector<SpotFace>;

int16_t ProjectAxis(float value, float scale, int16_t offset) {
  return RoundToInt16(static_cast<long double>(value) * scale + offset);
}

// The filler inputs of 32 frames of one turn, as the dispatch derives them
// (modes 3, 6 and 7 take the same ones).
const std::vector<SpotFrame>& CapturedFrames() {
  static std::vector<SpotFrame> frames;
  if (!frames.empty()) return frames;
  Scene& scene = Images();
  const MeshStore& mesh = scene.mesh;
  const ViewSettings& view = scene.view;
  for (uint32_t frame = 0; frame < 256; frame += 8) {
    scene.frameCounter = frame;
    RenderFrame(scene);  // leaves this frame's rotated vertices and normals
    SpotFrame faces(mesh.faceCount);
    for (int f = 0; f < mesh.faceCount; ++f) {
      const uint16_t index[3] = {mesh.faces[f].a, mesh.faces[f].b, mesh.faces[f].c};
      for (int i = 0; i < 3; ++i) {
        const Vector3& p = mesh.rotatedVertices[index[i]];
        faces[f].v[i] = {ProjectAxis(p.x, view.scale, view.centerX), ProjectAxis(p.y, view.scale, view.centerY),
                         ProjectAxis(p.z, view.scale, view.depthOffset)};
        faces[f].tex[i] = mesh.texCoords[index[i]];
        faces[f].map[i] = MapCoordOf(mesh.rotatedNormals[index[i]], view);
      }
    }
    frames.push_back(std::move(faces));
  }
  scene.frameCounter = 0;
  return frames;
}

// Whole faces of one mode, per frame.
void BM_SpotFillerFaces(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const std::vector<SpotFrame>& frames = CapturedFrames();
  const Scene& im = Images();
  auto color = std::make_unique<ColorBuffer>();
  auto depth = std::make_unique<DepthBuffer>();
  std::vector<double> seconds;
  size_t frame = 0;
  for (auto _ : state) {
    std::fill_n(color->pixels, kScreenPixels, 0u);
    std::fill_n(depth->cells, kScreenPixels, kDepthReset);
    const auto start = std::chrono::steady_clock::now();
    for (const SpotFace& f : frames[frame]) {
      if (mode == 3)
        DrawBumpSpotTriangle(f.v, f.tex, f.map, im.noiseTexture, im.spotLightMap, *color, *depth);
      else if (mode == 6)
        DrawSpotStripeTriangle(f.v, f.tex, f.map, im.spotLightMap, im.stripeTexture, *color, *depth);
      else
        DrawBumpSpotStripeTriangle(f.v, f.tex, f.map, im.noiseTexture, im.spotLightMap, im.stripeTexture, *color,
                                   *depth);
    }
    const auto stop = std::chrono::steady_clock::now();
    seconds.push_back(std::chrono::duration<double>(stop - start).count());
    benchmark::DoNotOptimize(color->pixels[0]);
    frame = (frame + 1) % frames.size();
  }
  std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
  state.counters["median_ms"] = seconds[seconds.size() / 2] * 1e3;
}
BENCHMARK(BM_SpotFillerFaces)->Arg(3)->Arg(6)->Arg(7)->Iterations(32 * 16)->Unit(benchmark::kMicrosecond);

// Clipped spans as the span setup hands them on: the mesh's ranges of
// texture and map positions, increments of a few texels at most.
std::vector<SpotSpan> MakeSpans() {
  std::mt19937 rng(7);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  std::vector<SpotSpan> spans(4096);
  for (SpotSpan& s : spans) {
    s.row = pick(0, kScreenHeight - 1);
    s.left = pick(0, kScreenWidth - 61);
    s.count = pick(1, 60);
    s.value[kSpotDepth] = pick(900, 1100) * 256;
    s.step[kSpotDepth] = pick(-200, 200);
    s.value[kSpotU] = pick(128, 384) * 256;
    s.value[kSpotV] = pick(192, 320) * 256;
    s.value[kSpotMx] = pick(10, 500) * 256;
    s.value[kSpotMy] = pick(10, 500) * 256;
    for (int i = kSpotU; i < kSpotCount; ++i) s.step[i] = pick(-300, 300);
  }
  return spans;
}

template <class Fill>
void RunSpans(benchmark::State& state, Fill&& fill) {
  auto color = std::make_unique<ColorBuffer>();
  auto pristine = std::make_unique<DepthBuffer>();
  std::mt19937 rng(11);
  std::uniform_int_distribution<int32_t> z(900, 1100);
  for (int32_t& cell : pristine->cells) cell = z(rng) * 256;
  auto depth = std::make_unique<DepthBuffer>(*pristine);
  const std::vector<SpotSpan> spans = MakeSpans();
  int64_t pixels = 0;
  for (auto _ : state) {
    for (const SpotSpan& s : spans) {
      fill(s, *color, *depth);
      pixels += s.count;
    }
    state.PauseTiming();
    *depth = *pristine;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(pixels);
}

template <bool kWide>
void BM_BumpSpotSpans(benchmark::State& state) {
  if (kWide && !simd::HasAvx2()) return state.SkipWithError("no AVX2");
  const Scene& im = Images();
  RunSpans(state, [&](const SpotSpan& s, ColorBuffer& color, DepthBuffer& depth) {
    if (kWide)
      FillBumpSpotSpanAvx2(s, im.noiseTexture, im.spotLightMap, color, depth);
    else
      FillBumpSpotSpanScalar(s, im.noiseTexture, im.spotLightMap, color, depth);
  });
}
BENCHMARK(BM_BumpSpotSpans<false>)->Name("BM_BumpSpotSpans/scalar")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BumpSpotSpans<true>)->Name("BM_BumpSpotSpans/avx2")->Unit(benchmark::kMicrosecond);

template <bool kWide>
void BM_SpotStripeSpans(benchmark::State& state) {
  if (kWide && !simd::HasAvx2()) return state.SkipWithError("no AVX2");
  const Scene& im = Images();
  RunSpans(state, [&](const SpotSpan& s, ColorBuffer& color, DepthBuffer& depth) {
    if (kWide)
      FillSpotStripeSpanAvx2(s, im.spotLightMap, im.stripeTexture, color, depth);
    else
      FillSpotStripeSpanScalar(s, im.spotLightMap, im.stripeTexture, color, depth);
  });
}
BENCHMARK(BM_SpotStripeSpans<false>)->Name("BM_SpotStripeSpans/scalar")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpotStripeSpans<true>)->Name("BM_SpotStripeSpans/avx2")->Unit(benchmark::kMicrosecond);

template <bool kWide>
void BM_BumpSpotStripeSpans(benchmark::State& state) {
  if (kWide && !simd::HasAvx2()) return state.SkipWithError("no AVX2");
  const Scene& im = Images();
  RunSpans(state, [&](const SpotSpan& s, ColorBuffer& color, DepthBuffer& depth) {
    if (kWide)
      FillBumpSpotStripeSpanAvx2(s, im.noiseTexture, im.spotLightMap, im.stripeTexture, color, depth);
    else
      FillBumpSpotStripeSpanScalar(s, im.noiseTexture, im.spotLightMap, im.stripeTexture, color, depth);
  });
}
BENCHMARK(BM_BumpSpotStripeSpans<false>)->Name("BM_BumpSpotStripeSpans/scalar")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BumpSpotStripeSpans<true>)->Name("BM_BumpSpotStripeSpans/avx2")->Unit(benchmark::kMicrosecond);

}  // namespace
