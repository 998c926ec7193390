// The frame loop both window programs run, on a scripted platform: what is
// presented, and when the queued keys are taken.
#include <gtest/gtest.h>

#include <algorithm>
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

constexpr int64_t kMillisecond = kNanosecondsPerMillisecond;

// A key-down message that reaches the queue at `arrival` on the platform's clock.
struct TimedKey {
  int64_t arrival;
  uintptr_t key;
};

// A queue of key-down messages, each waiting from its arrival on, and a quit
// message posted the way the window procedure posts it. The clock stands
// still but for the frames (each takes frameNanoseconds, ending as it is
// presented), the pauses and the waits; nothing waits in real time.
struct ScriptedPlatform {
  ScriptedPlatform(Scene& s, std::deque<TimedKey> keys) : scene(s), queuedKeys(std::move(keys)) {}
  ScriptedPlatform(Scene& s, const std::vector<uintptr_t>& keys) : scene(s) {
    for (uintptr_t key : keys) queuedKeys.push_back({0, key});
  }

  Scene& scene;
  std::deque<TimedKey> queuedKeys;
  int quitAfterPresents = -1;  // post the quit message after this many presents, if >= 0
  int64_t frameNanoseconds = 0;
  std::vector<PresentedFrame> presented;
  std::vector<int64_t> presentTimes;
  std::unique_ptr<ColorBuffer> firstPicture = std::make_unique<ColorBuffer>();
  int pauses = 0;
  int fetches = 0;
  bool quitPosted = false;
  uintptr_t current = 0;
  int64_t clock = 0;

  void Present(const ColorBuffer& buffer) {
    clock += frameNanoseconds;
    if (presented.empty()) std::memcpy(firstPicture.get(), &buffer, sizeof buffer);
    presented.push_back({scene.frameCounter, scene.view.renderMode});
    presentTimes.push_back(clock);
    if (quitAfterPresents == static_cast<int>(presented.size())) quitPosted = true;
  }
  void Pause() {
    ++pauses;
    clock += kMillisecond;
  }
  bool IsMessageWaiting() { return quitPosted || (!queuedKeys.empty() && queuedKeys.front().arrival <= clock); }
  bool FetchMessage() {
    ++fetches;
    if (quitPosted) return false;
    current = queuedKeys.front().key;
    queuedKeys.pop_front();
    return true;
  }
  void DeliverMessage() {
    auto noSeed = []() -> uint16_t { return 0; };
    if (HandleWindowMessage(scene, kWmKeyDown, current, noSeed) == MessageResult::kQuit) {
      quitPosted = true;
    }
  }
  int64_t Now() { return clock; }
  void WaitForMessage(int64_t time) {
    const int64_t until = clock + time;
    clock =
        !queuedKeys.empty() && queuedKeys.front().arrival < until ? std::max(clock, queuedKeys.front().arrival) : until;
  }
};

// Not paced: the loop pauses about a millisecond after each frame.
FramePacer Unpaced() {
  FramePacer pacer;
  StartFramePacer(pacer, 0);
  return pacer;
}

TEST(FrameLoopTest, QueuedKeysAreTakenOnePerFrameAndTheQuitFrameIsStillShown) {
  auto scene = std::make_unique<Scene>();
  PrepareScene(*scene);
  ScriptedPlatform platform{*scene, std::vector<uintptr_t>{kVkSpace, kVkSpace, kVkEscape}};
  FramePacer pacer = Unpaced();
  RunFrameLoop(*scene, platform, pacer);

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
  EXPECT_EQ(std::memcmp(platform.firstPicture.get(), &reference->colorBuffer, sizeof(ColorBuffer)), 0);
}

// With nothing queued the loop only draws; it fetches once, the quit message.
TEST(FrameLoopTest, CounterRunsFrom255BackTo0WithoutFetching) {
  auto scene = std::make_unique<Scene>();
  scene->frameCounter = 253;
  ScriptedPlatform platform{*scene, std::vector<uintptr_t>{}};
  platform.quitAfterPresents = 5;
  FramePacer pacer = Unpaced();
  RunFrameLoop(*scene, platform, pacer);

  std::vector<uint32_t> counters;
  for (const PresentedFrame& frame : platform.presented) counters.push_back(frame.counterAfter);
  EXPECT_EQ(counters, (std::vector<uint32_t>{254, 255, 0, 1, 2}));
  EXPECT_EQ(platform.fetches, 1);
  EXPECT_EQ(platform.pauses, 5);
}

// With --fps every message that arrives while the loop waits for the next
// frame's time is handled there, still between frames; a frame that ran past
// its time leaves no wait, and then one waiting message is handled, as
// without --fps. Counted in frames and on the platform's clock.
TEST(FrameLoopTest, PacedLoopHandlesEveryMessageThatArrivesWhileItWaits) {
  std::deque<TimedKey> burst;
  for (int i = 0; i < 10; ++i) burst.push_back({0, i % 2 == 0 ? kVkSpace : kVkAdd});
  burst.push_back({0, kVkEscape});
  const struct {
    const char* what;
    int framesPerSecond;
    int64_t frameNanoseconds;
    std::deque<TimedKey> keys;
    std::vector<uint8_t> modes;         // the render mode of each frame presented
    std::vector<int64_t> presentTimes;  // in milliseconds
    uint8_t modeAtEnd;
  } cases[] = {
      {"ten keys then ESC at 2 frames a second", 2, 0, burst, {0}, {0}, 5},
      {"ten keys then ESC at 1 frame a second", 1, 0, burst, {0}, {0}, 5},
      {"keys arriving during the waits",
       2,
       0,
       {{100 * kMillisecond, kVkSpace},
        {200 * kMillisecond, kVkSpace},
        {700 * kMillisecond, kVkSpace},
        {1200 * kMillisecond, kVkEscape}},
       {0, 2, 3},
       {0, 500, 1000},
       3},
      {"frames that take longer than the frame's time",
       2,
       700 * kMillisecond,
       {{1300 * kMillisecond, kVkSpace},
        {1300 * kMillisecond, kVkSpace},
        {1300 * kMillisecond, kVkSpace},
        {1300 * kMillisecond, kVkEscape}},
       {0, 0, 1, 2, 3, 3},
       {700, 1900, 2600, 3300, 4000, 4700},
       3},
  };
  for (const auto& c : cases) {
    auto scene = std::make_unique<Scene>();
    PrepareScene(*scene);
    ScriptedPlatform platform{*scene, c.keys};
    platform.frameNanoseconds = c.frameNanoseconds;
    FramePacer pacer;
    StartFramePacer(pacer, c.framesPerSecond);
    RunFrameLoop(*scene, platform, pacer);

    std::vector<uint8_t> modes;
    std::vector<int64_t> times;
    for (size_t i = 0; i < platform.presented.size(); ++i) {
      modes.push_back(platform.presented[i].renderMode);
      times.push_back(platform.presentTimes[i] / kMillisecond);
    }
    EXPECT_EQ(modes, c.modes) << c.what;
    EXPECT_EQ(times, c.presentTimes) << c.what;
    EXPECT_EQ(scene->view.renderMode, c.modeAtEnd) << c.what;
    EXPECT_TRUE(platform.queuedKeys.empty()) << c.what;
    EXPECT_EQ(platform.pauses, 0) << c.what;
  }
}

}  // namespace
