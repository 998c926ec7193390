// The frame loop both window programs run, on a scripted platform: what is
// presented, and when the queued keys are taken.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "app/frame_loop.h"
#include "app/startup.h"
#include "app/window_proc.h"

namespace {

struct PresentedFrame {
  uint32_t counterAfter;  // FrameCounter when the frame reaches the window
  uint8_t renderMode;     // the mode it was drawn in
};

// A queue of key-down messages, waiting before the loop starts, and a quit
// message posted the way the window procedure posts it.
struct ScriptedPlatform {
  ScriptedPlatform(Scene& s, std::deque<uintptr_t> keys) : scene(s), queuedKeys(std::move(keys)) {}

  Scene& scene;
  std::deque<uintptr_t> queuedKeys;
  int quitAfterPresents = -1;  // post the quit message after this many presents, if >= 0
  std::vector<PresentedFrame> presented;
  std::unique_ptr<ColorBuffer> firstPicture = std::make_unique<ColorBuffer>();
  int pauses = 0;
  int fetches = 0;
  bool quitPosted = false;
  uintptr_t current = 0;

  void Present(const ColorBuffer& buffer) {
    if (presented.empty()) std::memcpy(firstPicture.get(), &buffer, sizeof buffer);
    presented.push_back({scene.frameCounter, scene.view.renderMode});
    if (quitAfterPresents == static_cast<int>(presented.size())) quitPosted = true;
  }
  void Pause() { ++pauses; }
  bool IsMessageWaiting() { return quitPosted || !queuedKeys.empty(); }
  bool FetchMessage() {
    ++fetches;
    if (quitPosted) return false;
    current = queuedKeys.front();
    queuedKeys.pop_front();
    return true;
  }
  void DeliverMessage() {
    auto noSeed = []() -> uint16_t { return 0; };
    if (HandleWindowMessage(scene, kWmKeyDown, current, noSeed) == MessageResult::kQuit) {
      quitPosted = true;
    }
  }
};

TEST(FrameLoopTest, QueuedKeysAreTakenOnePerFrameAndTheQuitFrameIsStillShown) {
  auto scene = std::make_unique<Scene>();
  PrepareScene(*scene);
  ScriptedPlatform platform{*scene, {kVkSpace, kVkSpace, kVkEscape}};
  RunFrameLoop(*scene, platform);

  // Each pass draws and presents before it looks at the queue; ESC's pass is
  // presented too, and the quit message is taken at the next check.
  const std::vector<std::pair<uint32_t, uint8_t>> expected = {{1, 0}, {2, 1}, {3, 2}, {4, 2}};
  ASSERT_EQ(platform.presented.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(platform.presented[i].counterAfter, expected[i].first) << "pass " << i;
    EXPECT_EQ(platform.presented[i].renderMode, expected[i].second) << "pass " << i;
  }
  EXPECT_EQ(platform.pauses, 4);

  // The first picture is the mesh at angle 0.
  auto reference = std::make_unique<Scene>();
  PrepareScene(*reference);
  RenderFrame(*reference);
  EXPECT_EQ(std::memcmp(platform.firstPicture.get(), &reference->colorBuffer,
                        sizeof(ColorBuffer)),
            0);
}

// With nothing queued the loop only draws; it fetches once, the quit message.
TEST(FrameLoopTest, CounterRunsFrom255BackTo0WithoutFetching) {
  auto scene = std::make_unique<Scene>();
  scene->frameCounter = 253;
  ScriptedPlatform platform{*scene, {}};
  platform.quitAfterPresents = 5;
  RunFrameLoop(*scene, platform);

  std::vector<uint32_t> counters;
  for (const PresentedFrame& frame : platform.presented) counters.push_back(frame.counterAfter);
  EXPECT_EQ(counters, (std::vector<uint32_t>{254, 255, 0, 1, 2}));
  EXPECT_EQ(platform.fetches, 1);
  EXPECT_EQ(platform.pauses, 5);
}

}  // namespace
