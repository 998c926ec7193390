// Span timings of render modes 3, 6 and 7, scalar rule against the AVX2
// form, on spans of a typical frame's widths over a half-filled depth buffer
// and the start-up images.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "app/startup.h"
#include "render/bump_spot_stripe_triangle.h"
#include "render/bump_spot_triangle.h"
#include "render/simd.h"
#include "render/spot_stripe_triangle.h"

namespace {

const Scene& Images() {
  static const Scene* const scene = [] {
    auto* s = new Scene;
    PrepareScene(*s);
    return s;
  }();
  return *scene;
}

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
