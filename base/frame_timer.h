#pragma once
// Frames timed one by one, as the loop draws them: the figure of the
// benchmarks and of orbis-render --bench is the median frame, which one
// frame held up by the machine does not move.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

// Wall times of the frames timed so far, in milliseconds.
struct FrameTimes {
  std::vector<double> milliseconds;
};

// Empties the record and makes room for `count` frames, so that timing
// allocates nothing.
inline void ResetFrameTimes(FrameTimes& times, size_t count) {
  times.milliseconds.clear();
  times.milliseconds.reserve(count);
}

// Runs draw() and records its wall time.
template <class Draw>
void TimeFrame(FrameTimes& times, Draw&& draw) {
  const auto start = std::chrono::steady_clock::now();
  draw();
  const auto stop = std::chrono::steady_clock::now();
  times.milliseconds.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
}

// Sorts the times, fastest first (so the least and the most are the ends),
// and gives their median: the middle time, or the mean of the two middle
// ones of an even count; 0 for no frames.
inline double SortAndTakeMedian(FrameTimes& times) {
  std::vector<double>& ms = times.milliseconds;
  if (ms.empty()) return 0.0;
  std::sort(ms.begin(), ms.end());
  const size_t middle = ms.size() / 2;
  return ms.size() % 2 == 1 ? ms[middle] : (ms[middle - 1] + ms[middle]) / 2.0;
}
