// Frame and span timings. A frame's figure is the median over whole turns
// (frames 0..255), one core, default zoom and lights.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "render/flat_span.h"
#include "render/flat_triangle.h"
#include "render/frame.h"
#include "render/gouraud_span.h"
#include "render/gouraud_triangle.h"
#include "render/simd.h"
#include "app/startup.h"
#include "tests/filler_checks.h"
#include "tests/prepared_scene.h"
#include "turn_frames.h"

namespace {

void BM_RenderFrame(benchmark::State& state) {
  Scene& scene = PreparedScene();
  scene.view.renderMode = static_cast<uint8_t>(state.range(0));
  TimeTurnFrames(state, scene);
  // PreparedScene hands out a reference to a scene that the other benchmarks here also draw, so
  // the mode is put back to 0 before the next one takes it up.
  scene.view.renderMode = 0;
}
// A multiple of 256 iterations covers whole turns.
BENCHMARK(BM_RenderFrame)->DenseRange(0, 7)->Iterations(256 * 8)->Unit(benchmark::kMicrosecond);

// Modes 2..7 drawn in one pass and in two (render/visible_pass.h), on one
// core and on one thread per processor.
void BM_RenderFramePasses(benchmark::State& state) {
  Scene& scene = PreparedScene();
  scene.view.renderMode = static_cast<uint8_t>(state.range(0));
  TimeTurnFramesInPasses(state, scene);
  scene.view.renderMode = 0;
}
BENCHMARK(BM_RenderFramePasses)->Apply(EachModeInOneAndTwoPasses)->Iterations(256 * 4)->Unit(benchmark::kMicrosecond);

void BM_RenderFramePassesAllCores(benchmark::State& state) {
  Scene& scene = PreparedScene();
  // Static, so the record with its seats and thread handles stays at one address from one run of
  // this benchmark to the next.
  static WorkerPool pool;
  StartSceneWorkers(scene, pool, 0);
  scene.view.renderMode = static_cast<uint8_t>(state.range(0));
  TimeTurnFramesInPasses(state, scene);
  scene.view.renderMode = 0;
  // Stopping ends the threads after each run, so they neither spin nor take a share of the work in
  // a benchmark meant for one core.
  StopSceneWorkers(scene, pool);
}
BENCHMARK(BM_RenderFramePassesAllCores)
    ->Apply(EachModeInOneAndTwoPasses)
    ->Iterations(256 * 4)
    ->Unit(benchmark::kMicrosecond);

// Random spans of a typical frame's widths over a half-filled depth buffer.
struct SpanCase {
  // The x ends are fixed point with 8 fractional bits, the depths carry the fracBits given to
  // MakeSpans, and the colour channels are whole values 0..255.
  int32_t row, longX, shortX, longZ, shortZ;
  uint16_t blue[2], green[2], red[2];
};

// The fixed seed gives the same 4096 spans on each call, so the four-lane and eight-lane runs fill
// the same work.
std::vector<SpanCase> MakeSpans(int fracBits) {
  std::mt19937 rng(7);
  // x may start below 0, so some spans cross the left edge and some miss the screen: a start of
  // -20 with width 10 ends at -10.
  std::uniform_int_distribution<int32_t> row(0, kScreenHeight - 1), x(-20, 820), width(1, 60), depth(900, 1100),
      channel(0, 255);
  std::vector<SpanCase> spans(4096);
  for (SpanCase& s : spans) {
    s.row = row(rng);
    s.longX = x(rng) * 256;
    // The width is at least 1, so shortX lies at least one whole pixel to the right of longX.
    s.shortX = s.longX + width(rng) * 256;
    s.longZ = depth(rng) << fracBits;
    s.shortZ = depth(rng) << fracBits;
    for (int i = 0; i < 2; ++i) {
      s.blue[i] = static_cast<uint16_t>(channel(rng));
      s.green[i] = static_cast<uint16_t>(channel(rng));
      s.red[i] = static_cast<uint16_t>(channel(rng));
    }
  }
  return spans;
}

std::unique_ptr<DepthBuffer> RandomDepth(int fracBits) {
  auto depth = std::make_unique<DepthBuffer>();
  std::mt19937 rng(11);
  std::uniform_int_distribution<int32_t> z(900, 1100);
  // The cells cover the same 900..1100 as the spans' depths and must have the same fracBits, or
  // the depth test would compare values of different scales and pass nearly all or nearly none.
  for (int32_t& cell : depth->cells) cell = z(rng) << fracBits;
  return depth;
}

// The spans replayed every iteration, draw(span, eightLanes, color, depth)
// filling one; the depth buffer is put back (untimed) after each pass.
// Argument: lanes per group (4: SSE4.1, 8: AVX2).
template <class Draw>
void RunSpans(benchmark::State& state, int fracBits, Draw&& draw) {
  auto color = std::make_unique<ColorBuffer>();
  const auto pristine = RandomDepth(fracBits);
  // The fillers write to this working copy; the pristine one stays untouched as the source for
  // each restore.
  auto depth = std::make_unique<DepthBuffer>(*pristine);
  const std::vector<SpanCase> spans = MakeSpans(fracBits);
  int64_t pixels = 0;
  const bool eightLanes = state.range(0) == 8;
  // Checked before the timing loop, as running AVX2 instructions on a processor without them would
  // end the program.
  if (eightLanes && !simd::HasAvx2()) {
    state.SkipWithError("no AVX2");
    return;
  }
  for (auto _ : state) {
    for (const SpanCase& s : spans) {
      draw(s, eightLanes, *color, *depth);
      // Counts the width before clipping: x from -2560 to 2560 adds 5120 >> 8 = 20.
      pixels += (s.shortX - s.longX) >> 8;
    }
    // Without the restore, depths stored by one pass would decide which pixels the next one draws,
    // and the iterations would not do equal work.
    state.PauseTiming();
    *depth = *pristine;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(pixels);
}

void BM_FlatSpans(benchmark::State& state) {
  RunSpans(state, 16, [](const SpanCase& s, bool eightLanes, ColorBuffer& color, DepthBuffer& depth) {
    SpanSetup<2> span;
    // The setup is timed together with the fill; when it returns false, nothing is filled for that
    // span.
    if (SetupSpan<kFlatCount, FlatRule>(s.row, {{s.longX, s.longZ}}, {{s.shortX, s.shortZ}}, span)) {
      filler_model::FillSpanAs(eightLanes ? simd::SpanForm::kAvx2 : simd::SpanForm::kSse41, FlatRule{{}, 0xFF123456u},
                               span, color, depth);
    }
  });
}
BENCHMARK(BM_FlatSpans)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_GouraudSpans(benchmark::State& state) {
  RunSpans(state, 8, [](const SpanCase& s, bool eightLanes, ColorBuffer& color, DepthBuffer& depth) {
    // Channels are scaled to 8 fractional bits, as the depths are here: 255 becomes 65280,
    // computed as int and so beyond no limit of uint16_t.
    const GouraudEnd a{{s.longX, s.longZ, s.blue[0] * 256, s.green[0] * 256, s.red[0] * 256}};
    const GouraudEnd b{{s.shortX, s.shortZ, s.blue[1] * 256, s.green[1] * 256, s.red[1] * 256}};
    GouraudSpan span;
    if (SetupSpan<kGouraudCount, GouraudRule>(s.row, a, b, span)) {
      filler_model::FillSpanAs(eightLanes ? simd::SpanForm::kAvx2 : simd::SpanForm::kSse41, GouraudRule{}, span, color,
                               depth);
    }
  });
}
BENCHMARK(BM_GouraudSpans)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
