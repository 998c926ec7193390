#pragma once
// Frames timed one by one over whole turns: the figure is the median frame
// (frames 0..255 in order, so every angle counts alike), in median_ms.
#include <benchmark/benchmark.h>

#include "render/frame.h"
#include "render/visible_pass.h"
#include "scene/state.h"
#include "base/frame_timer.h"

inline void TimeTurnFrames(benchmark::State& state, Scene& scene) {
  FrameTimes times;
  ResetFrameTimes(times, static_cast<size_t>(state.max_iterations));
  uint32_t frame = 0;
  for (auto _ : state) {
    scene.frameCounter = frame;
    TimeFrame(times, [&] { RenderFrame(scene); });
    benchmark::DoNotOptimize(scene.colorBuffer.pixels[0]);
    frame = (frame + 1) & 255;
  }
  state.counters["median_ms"] = SortAndTakeMedian(times);
  scene.frameCounter = 0;
}

// The same in one pass or two, by the benchmark's second argument (1 or 2):
// the two paths side by side in one run.
inline void TimeTurnFramesInPasses(benchmark::State& state, Scene& scene) {
  ChooseShadingPasses(state.range(1) == 2 ? ShadingPasses::kTwo : ShadingPasses::kOne);
  TimeTurnFrames(state, scene);
  ChooseShadingPasses(ShadingPasses::kByTiming);
}

// Arguments (mode, passes) for modes 2..7, each mode's two runs side by side.
inline void EachModeInOneAndTwoPasses(benchmark::internal::Benchmark* b) {
  for (int mode = 2; mode <= 7; ++mode)
    for (int passes = 1; passes <= 2; ++passes) b->Args({mode, passes});
}
