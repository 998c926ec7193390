/*
 * Keeps a ring of per-frame stamps in one global and turns them into medians. ResetFrameTimeline
 * starts a series and notes the tick counter beside the steady clock, so that PrintFrameTimeline
 * can later convert ticks to microseconds. For each frame StampFramePosted clears a slot and sets
 * the zero point, the workers write into their own entries of it, and StampFrameDone closes it and
 * moves on. The stamps take no lock, so the caller must order them: the post before the workers
 * start, done after the last one has stamped.
 */
#include "render/frame_timeline.h"

#if defined(ORBIS_FRAME_TIMELINE)

#include <algorithm>
#include <chrono>

#include "base/worker_pool.h"

#if defined(__i386__) || defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace {

// Times are cycles after the frame's post, kept for the last kFrames frames.
constexpr int kFrames = 1024;
struct WorkerStamps {
  bool joined;
  uint32_t start, end, lastPieceBegun;
  uint32_t step[kTimelineSteps];
};
struct FrameStamps {
  uint32_t setup, done;
  int threadCount;
  WorkerStamps worker[kMaxThreads];
};
struct Timeline {
  FrameStamps frames[kFrames];
  int frameCount;
  uint64_t posted;
  uint64_t clockAtReset;
  std::chrono::steady_clock::time_point timeAtReset;
};
Timeline timeline;
// Set by StampTaskStart, which must therefore come first on a worker's thread; its later stamps
// find their entry through this index.
thread_local int stampingWorker = 0;

FrameStamps& CurrentFrame() { return timeline.frames[timeline.frameCount % kFrames]; }

// Only the low 32 bits are kept, so an interval of 2^32 ticks or more wraps; at 3 GHz that is
// about 1.4 s.
uint32_t SincePost(uint64_t now) { return static_cast<uint32_t>(now - timeline.posted); }

}  // namespace

uint64_t ReadTimelineClock() {
#if defined(__i386__) || defined(__x86_64__)
  return __rdtsc();
#else
  return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

void StampFramePosted(int threadCount, uint64_t begun) {
  FrameStamps& frame = CurrentFrame();
  // The slot may still hold the frame from 1024 posts ago; AddStepTime adds to what it finds, so
  // the sums must restart at zero.
  frame = FrameStamps{};
  frame.threadCount = threadCount;
  // Read after the clearing, whose cost thus counts as setup and not as worker time.
  timeline.posted = ReadTimelineClock();
  frame.setup = static_cast<uint32_t>(timeline.posted - begun);
}

void StampFrameDone() {
  CurrentFrame().done = SincePost(ReadTimelineClock());
  ++timeline.frameCount;
}

void StampTaskStart(int worker) {
  stampingWorker = worker;
  CurrentFrame().worker[worker].joined = true;
  CurrentFrame().worker[worker].start = SincePost(ReadTimelineClock());
}

void AddStepTime(TimelineStep step, uint64_t since) {
  CurrentFrame().worker[stampingWorker].step[step] += static_cast<uint32_t>(ReadTimelineClock() - since);
}

void StampPieceBegun() { CurrentFrame().worker[stampingWorker].lastPieceBegun = SincePost(ReadTimelineClock()); }

void StampTaskEnd() { CurrentFrame().worker[stampingWorker].end = SincePost(ReadTimelineClock()); }

void ResetFrameTimeline() {
  timeline.frameCount = 0;
  timeline.clockAtReset = ReadTimelineClock();
  timeline.timeAtReset = std::chrono::steady_clock::now();
}

void PrintFrameTimeline(FILE* out, int mode) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - timeline.timeAtReset).count();
  // Measured over the whole series: 6e9 ticks in 2 s give 6e9 / 2e6 = 3000 ticks per microsecond.
  const double cyclesPerMicrosecond =
      static_cast<double>(ReadTimelineClock() - timeline.clockAtReset) / (seconds * 1e6);
  // After 1500 frames this is 1024; the ring is then out of order, which does not matter to a
  // median.
  const int count = std::min(timeline.frameCount, kFrames);
  if (count == 0 || cyclesPerMicrosecond <= 0.0) return;
  static uint32_t values[kFrames];
  // The median of one field over the kept frames, or over those that worker
  // `w` joined, in microseconds.
  auto medianOf = [&](auto field, int w) {
    int n = 0;
    for (int f = 0; f < count; ++f)
      if (w < 0 || timeline.frames[f].worker[w].joined) values[n++] = field(timeline.frames[f]);
    if (n == 0) return 0.0;
    // Puts just the middle value in place; of four values that is index 2, the upper of the middle
    // two.
    std::nth_element(values, values + n / 2, values + n);
    return values[n / 2] / cyclesPerMicrosecond;
  };
  auto median = [&](auto field) { return medianOf(field, -1); };
  const int threads = timeline.frames[0].threadCount;
  std::fprintf(out, "timeline mode %d threads %d frames %d (medians, us after the post)\n", mode, threads, count);
  std::fprintf(out, "  setup %.2f done %.2f\n", median([](const FrameStamps& s) { return s.setup; }),
               median([](const FrameStamps& s) { return s.done; }));
  // The worker that ended last: how often each, and what its last piece took.
  int lastCount[kMaxThreads] = {};
  for (int f = 0; f < count; ++f) {
    const FrameStamps& s = timeline.frames[f];
    // A worker that did not join has end 0 and so loses to a later end; a tie keeps the lower
    // index.
    int last = 0;
    for (int w = 1; w < s.threadCount; ++w)
      if (s.worker[w].end > s.worker[last].end) last = w;
    ++lastCount[last];
  }
  auto lastOf = [](const FrameStamps& s) {
    int last = 0;
    for (int w = 1; w < s.threadCount; ++w)
      if (s.worker[w].end > s.worker[last].end) last = w;
    return last;
  };
  // Workers after 0 that stayed out are skipped, as their zero end would become the minimum.
  auto firstEndOf = [](const FrameStamps& s) {
    uint32_t first = s.worker[0].end;
    for (int w = 1; w < s.threadCount; ++w)
      if (s.worker[w].joined) first = std::min(first, s.worker[w].end);
    return first;
  };
  std::fprintf(out, "  last end %.2f first end %.2f last piece of the last %.2f last start %.2f\n",
               median([&](const FrameStamps& s) { return s.worker[lastOf(s)].end; }),
               median([&](const FrameStamps& s) { return firstEndOf(s); }), median([&](const FrameStamps& s) {
                 // Subtracted within each frame before the median is taken, since two separate
                 // medians may come from different frames.
                 return s.worker[lastOf(s)].end - s.worker[lastOf(s)].lastPieceBegun;
               }),
               median([&](const FrameStamps& s) {
                 uint32_t latest = 0;
                 for (int w = 0; w < s.threadCount; ++w) latest = std::max(latest, s.worker[w].start);
                 return latest;
               }));
  std::fprintf(out, "  ended last:");
  for (int w = 0; w < threads; ++w) std::fprintf(out, " %d", lastCount[w]);
  std::fprintf(out, "\n");
  std::fprintf(out,
               "  worker joined%% start vertices faces (vwait) bands (clear fwait gather) end idle"
               " (in the frames it joined)\n");
  for (int w = 0; w < threads; ++w) {
    int joined = 0;
    // The flag adds 1 or 0; the percentage printed from the sum is truncated, so 2 of 3 frames
    // show as 66.
    for (int f = 0; f < count; ++f) joined += timeline.frames[f].worker[w].joined;
    auto of = [&](auto field) { return medianOf(field, w); };
    auto step = [&](TimelineStep k) { return of([w, k](const FrameStamps& s) { return s.worker[w].step[k]; }); };
    std::fprintf(out, "  %2d %4d %6.2f %6.2f %6.2f (%5.2f) %6.2f (%5.2f %5.2f %5.2f) %6.2f %6.2f\n", w,
                 100 * joined / count, of([w](const FrameStamps& s) { return s.worker[w].start; }), step(kVertexStep),
                 step(kFaceStep), step(kVertexWaitStep), step(kBandStep), step(kClearStep), step(kFaceWaitStep),
                 step(kGatherStep), of([w](const FrameStamps& s) { return s.worker[w].end; }),
                 of([w](const FrameStamps& s) { return s.done - s.worker[w].end; }));
  }
}

#endif
