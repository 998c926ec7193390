// Timings of the fillers of render modes 3, 6 and 7: whole faces of real
// frames (setup, walk and spans, in drawing order; the median over 32 frames
// of one turn, buffer clears not timed), and the span forms alone, scalar
// rule against the AVX2 form, on random spans of a frame's widths over a
// half-filled depth buffer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "captured_frames.h"
#include "render/bump_spot_stripe_span.h"
#include "render/bump_spot_stripe_triangle.h"
#include "render/bump_spot_span.h"
#include "render/bump_spot_triangle.h"
#include "render/draw_face.h"
#include "render/frame.h"
#include "render/simd.h"
#include "render/spot_stripe_span.h"
#include "render/spot_stripe_triangle.h"
#include "base/numeric.h"
#include "tests/filler_checks.h"
#include "tests/prepared_scene.h"
#include "base/frame_timer.h"

namespace {

struct SpotFace {
  ScreenVertex v[3];
  TexCoord tex[3];
  MapCoord map[3];
};
using SpotFrame = std::vector<SpotFace>;

// The filler inputs of 32 frames of one turn, as the dispatch derives them
// (modes 3, 6 and 7 take the same ones).
const std::vector<SpotFrame>& CapturedFrames() {
  static const std::vector<SpotFrame> frames = [] {
    Scene& scene = PreparedScene();
    return CaptureFrames<SpotFace>(scene, [&](SpotFace& face, int i, const ScreenVertex& v, uint32_t vertex) {
      face.v[i] = v;
      face.tex[i] = scene.mesh.texCoords[vertex];
      face.map[i] = MapCoordOf(scene.mesh.rotatedNormals[vertex], scene.view);
    });
  }();
  return frames;
}

// Whole faces of one mode, per frame.
void BM_SpotFillerFaces(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const std::vector<SpotFrame>& frames = CapturedFrames();
  const Scene& im = PreparedScene();
  auto color = std::make_unique<ColorBuffer>();
  auto depth = std::make_unique<DepthBuffer>();
  FrameTimes times;
  ResetFrameTimes(times, static_cast<size_t>(state.max_iterations));
  size_t frame = 0;
  for (auto _ : state) {
    std::fill_n(color->pixels, kScreenPixels, 0u);
    std::fill_n(depth->cells, kScreenPixels, kDepthReset);
    TimeFrame(times, [&] {
      for (const SpotFace& f : frames[frame]) {
        if (mode == 3)
          DrawBumpSpotTriangle(f.v, f.tex, f.map, im.noiseTexture, im.spotLightMap, *color, *depth);
        else if (mode == 6)
          DrawSpotStripeTriangle(f.v, f.tex, f.map, im.spotLightMap, im.stripeTexture, *color, *depth);
        else
          DrawBumpSpotStripeTriangle(f.v, f.tex, f.map, im.noiseTexture, im.spotLightMap, im.stripeTexture, *color,
                                     *depth);
      }
    });
    benchmark::DoNotOptimize(color->pixels[0]);
    frame = (frame + 1) % frames.size();
  }
  state.counters["median_ms"] = SortAndTakeMedian(times);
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
    // About a texel per pixel along u and v, as on the mesh; the map position
    // moves faster (the normal turns quickly across a face).
    s.step[kSpotU] = pick(-300, 300);
    s.step[kSpotV] = pick(-300, 300);
    s.step[kSpotMx] = pick(-2000, 2000);
    s.step[kSpotMy] = pick(-2000, 2000);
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

// The span forms: the scalar rule, four lanes (SSE4.1) and eight (AVX2).
using simd::SpanForm;
constexpr SpanForm kScalar = SpanForm::kScalar, kSse41 = SpanForm::kSse41, kAvx2 = SpanForm::kAvx2;

template <SpanForm kForm>
void BM_BumpSpotSpans(benchmark::State& state) {
  if (kForm == kAvx2 && !simd::HasAvx2()) return state.SkipWithError("no AVX2");
  const Scene& im = PreparedScene();
  RunSpans(state, [&](const SpotSpan& s, ColorBuffer& color, DepthBuffer& depth) {
    filler_model::FillSpanAs(kForm, BumpSpotRule{{}, {}, im.noiseTexture, im.spotLightMap}, s, color, depth);
  });
}
BENCHMARK(BM_BumpSpotSpans<kScalar>)->Name("BM_BumpSpotSpans/scalar")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BumpSpotSpans<kSse41>)->Name("BM_BumpSpotSpans/sse41")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BumpSpotSpans<kAvx2>)->Name("BM_BumpSpotSpans/avx2")->Unit(benchmark::kMicrosecond);

template <SpanForm kForm>
void BM_SpotStripeSpans(benchmark::State& state) {
  if (kForm == kAvx2 && !simd::HasAvx2()) return state.SkipWithError("no AVX2");
  const Scene& im = PreparedScene();
  RunSpans(state, [&](const SpotSpan& s, ColorBuffer& color, DepthBuffer& depth) {
    filler_model::FillSpanAs(kForm, SpotStripeRule{{}, {}, im.spotLightMap, im.stripeTexture}, s, color, depth);
  });
}
BENCHMARK(BM_SpotStripeSpans<kScalar>)->Name("BM_SpotStripeSpans/scalar")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpotStripeSpans<kSse41>)->Name("BM_SpotStripeSpans/sse41")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpotStripeSpans<kAvx2>)->Name("BM_SpotStripeSpans/avx2")->Unit(benchmark::kMicrosecond);

template <SpanForm kForm>
void BM_BumpSpotStripeSpans(benchmark::State& state) {
  if (kForm == kAvx2 && !simd::HasAvx2()) return state.SkipWithError("no AVX2");
  const Scene& im = PreparedScene();
  RunSpans(state, [&](const SpotSpan& s, ColorBuffer& color, DepthBuffer& depth) {
    filler_model::FillSpanAs(kForm, BumpSpotStripeRule{{}, {}, im.noiseTexture, im.spotLightMap, im.stripeTexture}, s,
                             color, depth);
  });
}
BENCHMARK(BM_BumpSpotStripeSpans<kScalar>)->Name("BM_BumpSpotStripeSpans/scalar")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BumpSpotStripeSpans<kSse41>)->Name("BM_BumpSpotStripeSpans/sse41")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BumpSpotStripeSpans<kAvx2>)->Name("BM_BumpSpotStripeSpans/avx2")->Unit(benchmark::kMicrosecond);

}  // namespace
