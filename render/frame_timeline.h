#pragma once
// Where a threaded frame's time goes, worker by worker: a diagnostic build
// only (cmake -DORBIS_FRAME_TIMELINE=ON), in which RenderFrame stamps each
// step with the time-stamp counter and orbis-render --bench prints the
// median timeline of each mode's frames. Off, every call here is empty and
// the frame is the same code as without it.
#include <cstdint>
#include <cstdio>

#if defined(ORBIS_FRAME_TIMELINE)
constexpr bool kFrameTimeline = true;
#else
constexpr bool kFrameTimeline = false;
#endif

// The steps a worker's time is summed over.
enum TimelineStep : int {
  kVertexStep,      // vertex pieces
  kFaceStep,        // face pieces, their waits for vertices included
  kVertexWaitStep,  // within those, waiting for vertex pieces
  kBandStep,        // bands, their clears and waits included
  kClearStep,       // within those, clearing
  kFaceWaitStep,    // within those, waiting for face pieces
  kGatherStep,      // within those, gathering the faces, their corners and colours
  kTimelineSteps
};

#if defined(ORBIS_FRAME_TIMELINE)

uint64_t ReadTimelineClock();
// The frame's main thread: its setup begun at `begun`, the workers about to
// be woken; then all of them done.
void StampFramePosted(int threadCount, uint64_t begun);
void StampFrameDone();
// A worker: the task entered, a step's time, the task left.
void StampTaskStart(int worker);
void AddStepTime(TimelineStep step, uint64_t since);
void StampPieceBegun();
void StampTaskEnd();
// Before a series of frames, and after it: prints each worker's medians.
void ResetFrameTimeline();
void PrintFrameTimeline(FILE* out, int mode);

#else

inline uint64_t ReadTimelineClock() { return 0; }
inline void StampFramePosted(int, uint64_t) {}
inline void StampFrameDone() {}
inline void StampTaskStart(int) {}
inline void AddStepTime(TimelineStep, uint64_t) {}
inline void StampPieceBegun() {}
inline void StampTaskEnd() {}
inline void ResetFrameTimeline() {}
inline void PrintFrameTimeline(FILE*, int) {}

#endif
