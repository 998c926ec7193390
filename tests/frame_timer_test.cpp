// The median frame time the benchmarks and orbis-render --bench report.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/frame_timer.h"

namespace {

TEST(FrameTimerTest, MedianIsTheMiddleTimeOrTheMeanOfTheTwoMiddleOnes) {
  struct Case {
    std::vector<double> milliseconds;
    double median;
  };
  const Case cases[] = {
      {{}, 0.0},
      {{7.0}, 7.0},
      {{9.0, 1.0, 5.0}, 5.0},
      {{4.0, 1.0, 3.0, 2.0}, 2.5},  // not 3, the upper of the middle two
      {{2.0, 8.0, 8.0, 1.0, 100.0}, 8.0},
  };
  for (const Case& c : cases) {
    FrameTimes times{c.milliseconds};
    // Exact comparison works because every expected median is a double without rounding, such as
    // (2 + 3) / 2 = 2.5.
    EXPECT_EQ(SortAndTakeMedian(times), c.median) << c.milliseconds.size() << " times";
    // The call also has to leave its argument in ascending order with duplicates kept, so both 8.0
    // entries must survive.
    std::vector<double> sorted = c.milliseconds;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(times.milliseconds, sorted);
  }
}

TEST(FrameTimerTest, EachTimedFrameRunsOnceAndAddsOneTime) {
  FrameTimes times;
  ResetFrameTimes(times, 3);
  int runs = 0;
  for (int i = 0; i < 3; ++i) TimeFrame(times, [&] { ++runs; });
  EXPECT_EQ(runs, 3);
  ASSERT_EQ(times.milliseconds.size(), 3u);
  // The body only bumps a counter and may end within one clock tick, so zero passes.
  for (double ms : times.milliseconds) EXPECT_GE(ms, 0.0);
  // Resetting a filled list must empty it; the 3 adds no entries of its own.
  ResetFrameTimes(times, 3);
  EXPECT_TRUE(times.milliseconds.empty());
}

}  // namespace
