#pragma once
// The frame loop both window shells share. The platform supplies the four
// things that differ: presenting the ColorBuffer, the pause, and its queue.
#include <cstdint>

#include "render/frame.h"
#include "scene/state.h"

// 255 is followed by 0, so the turn repeats every 256 frames.
inline void AdvanceFrameCounter(Scene& scene) {
  scene.frameCounter = (scene.frameCounter + 1) & 255;
}

// The seed of a TAB press: the low 16 bits of the time-stamp counter.
uint16_t ReadTimeStampSeed();

// Platform needs:
//   void Present(const ColorBuffer&);  copy the frame unscaled, top row at the top
//   void Pause();                      about one millisecond
//   bool IsMessageWaiting();           removes nothing
//   bool FetchMessage();               removes one; false only for the quit message
//   void DeliverMessage();             hands it to the window procedure
// At most one message is handled per frame and only between frames, so a key
// never changes the mode, the scale or the lights while a frame is drawn, and
// a burst of queued keys is worked off over several frames.
template <typename Platform>
void RunFrameLoop(Scene& scene, Platform& platform) {
  for (;;) {
    RenderFrame(scene);
    AdvanceFrameCounter(scene);
    platform.Present(scene.colorBuffer);
    platform.Pause();
    if (!platform.IsMessageWaiting()) continue;
    if (!platform.FetchMessage()) return;
    platform.DeliverMessage();
  }
}
