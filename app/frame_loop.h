#pragma once
// The frame loop both window shells share. The platform supplies the things
// that differ: presenting the ColorBuffer, the pause, its clock and its queue.
#include <cstdint>

#include "app/frame_pacing.h"
#include "render/frame.h"
#include "scene/state.h"

// 255 is followed by 0, so the turn repeats every 256 frames.
inline void AdvanceFrameCounter(Scene& scene) { scene.frameCounter = (scene.frameCounter + 1) & 255; }

// The seed of a TAB press: the low 16 bits of the time-stamp counter.
uint16_t ReadTimeStampSeed();

// Platform needs:
//   void Present(const ColorBuffer&);  copy the frame unscaled, top row at the top
//   void Pause();                      about one millisecond
//   bool IsMessageWaiting();           removes nothing
//   bool FetchMessage();               removes one; false only for the quit message
//   void DeliverMessage();             hands it to the window procedure
//   int64_t Now();                     nanoseconds of the pacer's monotonic clock
//   void WaitForMessage(int64_t time); returns once a message arrives, or after
//                                      about `time` nanoseconds, never much later

// True once a message waits (at once if one does), false at `until` with none.
template <typename Platform>
bool AwaitMessage(Platform& platform, int64_t until) {
  for (;;) {
    if (platform.IsMessageWaiting()) return true;
    const int64_t left = until - platform.Now();
    if (left <= 0) return false;
    platform.WaitForMessage(left);
  }
}

// The messages between two frames; false once the quit message is fetched.
// They are handled only there, so a key never changes the mode, the scale or
// the lights while a frame is drawn.
//
// Without --fps one message is handled per frame, and a burst of queued keys
// is worked off over several frames. With --fps the pause lasts until the next
// frame's time, where one message a frame would hold keys back for seconds (at
// 2 frames a second, ten keys' downs and ups before ESC took 16 s): there each
// message is handled as it arrives. A frame that ran late leaves no wait; then
// one waiting message is still handled, as without --fps.
template <typename Platform>
bool HandleMessagesBetweenFrames(Platform& platform, FramePacer& pacer) {
  if (pacer.periodNanoseconds == 0) {
    platform.Pause();
    if (!platform.IsMessageWaiting()) return true;
    if (!platform.FetchMessage()) return false;
    platform.DeliverMessage();
    return true;
  }
  const int64_t frameTime = TakeFrameDeadline(pacer, platform.Now());
  do {
    if (!AwaitMessage(platform, frameTime)) return true;
    if (!platform.FetchMessage()) return false;
    platform.DeliverMessage();
  } while (platform.Now() < frameTime);
  return true;
}

// Draws and presents frames until the quit message is fetched.
template <typename Platform>
void RunFrameLoop(Scene& scene, Platform& platform, FramePacer& pacer) {
  for (;;) {
    RenderFrame(scene);
    AdvanceFrameCounter(scene);
    platform.Present(scene.colorBuffer);
    if (!HandleMessagesBetweenFrames(platform, pacer)) return;
  }
}
