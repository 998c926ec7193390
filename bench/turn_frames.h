#pragma once
// Frames timed one by one over whole turns: the figure is the median frame
// (frames 0..255 in order, so every angle counts alike), in median_ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "render/frame.h"
#include "scene/state.h"

inline void TimeTurnFrames(benchmark::State& state, Scene& scene) {
  std::vector<double> frameSeconds;
  frameSeconds.reserve(1 << 16);
  uint32_t frame = 0;
  for (auto _ : state) {
    scene.frameCounter = frame;
    const auto start = std::chrono::steady_clock::now();
    RenderFrame(scene);
    const auto stop = std::chrono::steady_clock::now();
    frameSeconds.push_back(std::chrono::duration<double>(stop - start).count());
    benchmark::DoNotOptimize(scene.colorBuffer.pixels[0]);
    frame = (frame + 1) & 255;
  }
  std::nth_element(frameSeconds.begin(), frameSeconds.begin() + frameSeconds.size() / 2, frameSeconds.end());
  state.counters["median_ms"] = frameSeconds[frameSeconds.size() / 2] * 1e3;
  scene.frameCounter = 0;
}
