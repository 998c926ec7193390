/*
 * Sums time-stamp counter cycles per worker and step while frames run, and prints their averages
 * from a static object's destructor. Workers add laps through AddPieceTime and leave their end in
 * NoteWorkerEnd; NotePieceFrame then closes the frame.
 */
#include "render/piece_times.h"

#ifdef ORBIS_PIECE_TIMES
#include <x86intrin.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr int kStepCount = static_cast<int>(PieceStep::kStepCount);
const char* const kStepNames[kStepCount] = {"start",      "claims", "vertices",  "vertex waits", "face rows",
                                            "face waits", "clears", "gathering", "fillers",      "idle at end"};

// The alignment keeps two workers' counters off a shared cache line, so their additions don't slow
// each other.
struct alignas(64) WorkerPieceTimes {
  uint64_t cycles[kStepCount];
  uint64_t lastEnd;
};

// Printed once, at exit: the counter's rate is measured over the program's
// run, against the steady clock.
struct PieceTimes {
  WorkerPieceTimes byWorker[kMaxThreads];
  uint64_t frameCycles = 0;
  int frames = 0;
  int threadCount = 1;
  uint64_t firstCycle = __rdtsc();
  std::chrono::steady_clock::time_point firstTime = std::chrono::steady_clock::now();

  ~PieceTimes() {
    if (frames == 0) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - firstTime).count();
    // For example, 3e9 cycles in 1 s over 10 frames: 3e8 frame cycles print as 10 ms.
    const double msPerCycle = seconds * 1e3 / static_cast<double>(__rdtsc() - firstCycle);
    const double perFrame = msPerCycle / frames;
    std::fprintf(stderr, "piece times: %d frames, %d threads, frame %.3f ms; ms per frame per worker\n", frames,
                 threadCount, static_cast<double>(frameCycles) * perFrame);
    for (int s = 0; s < kStepCount; ++s) {
      double sum = 0;
      for (int w = 0; w < threadCount; ++w) sum += static_cast<double>(byWorker[w].cycles[s]);
      std::fprintf(stderr, "  %-12s %8.3f\n", kStepNames[s], sum * perFrame / threadCount);
    }
  }
};
PieceTimes times;

}  // namespace

uint64_t ReadPieceClock() { return __rdtsc(); }

// Returning the reading it just charged lets the next lap start there, with no gap between steps.
uint64_t AddPieceTime(int worker, PieceStep step, uint64_t since) {
  const uint64_t now = __rdtsc();
  times.byWorker[worker].cycles[static_cast<int>(step)] += now - since;
  return now;
}

void NoteWorkerEnd(int worker, uint64_t end) { times.byWorker[worker].lastEnd = end; }

// Call once every counted worker has noted its end for this frame: an older lastEnd would charge
// earlier time as idle.
void NotePieceFrame(uint64_t start, uint64_t end, int threadCount) {
  times.frameCycles += end - start;
  ++times.frames;
  times.threadCount = threadCount;
  for (int w = 0; w < threadCount; ++w)
    times.byWorker[w].cycles[static_cast<int>(PieceStep::kIdleAtEnd)] += end - times.byWorker[w].lastEnd;
}

#endif
