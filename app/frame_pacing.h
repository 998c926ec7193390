#pragma once
// --fps N: the loop's pause waits for the next frame's time instead of 1 ms.
// Times are nanoseconds of a monotonic clock.
#include <cstdint>

constexpr int64_t kNanosecondsPerMillisecond = 1000000;

struct FramePacer {
  int64_t periodNanoseconds = 0;  // 0: not paced
  int64_t deadline = 0;           // when the current pause ends
  bool started = false;
};

inline void StartFramePacer(FramePacer& pacer, int framesPerSecond) {
  pacer.periodNanoseconds = framesPerSecond > 0 ? 1000000000 / framesPerSecond : 0;
  pacer.deadline = 0;
  pacer.started = false;
}

// Called in each frame's pause at `now`; returns when that pause is to end
// (now or earlier: no wait). Pauses end at least a period apart: a frame that
// ran late moves the schedule on rather than letting the next ones rush to
// catch up, so the loop never runs faster than N frames a second.
inline int64_t TakeFrameDeadline(FramePacer& pacer, int64_t now) {
  const int64_t next = pacer.started ? pacer.deadline + pacer.periodNanoseconds : now + pacer.periodNanoseconds;
  pacer.deadline = next > now ? next : now;
  pacer.started = true;
  return pacer.deadline;
}
