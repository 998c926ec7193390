#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>

#include "app/window_proc.h"
#include "scene/state.h"

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;

// Whether f is the float nearest to x (checked against both neighbours, so
// the answer does not rest on a conversion of the same literal).
bool IsNearestFloat(float f, long double x) {
  const long double here = fabsl(f - x);
  return here <= fabsl(std::nextafter(f, INFINITY) - x) && here <= fabsl(std::nextafter(f, -INFINITY) - x);
}

}  // namespace

TEST(ViewSettingsTest, DefaultsAreTheValuesTheyStandFor) {
  const ViewSettings view;
  // The rotation step is 2 pi / 256 cut toward zero, one unit in the last
  // place below the nearest float.
  const long double step = 2 * kPi / 256;
  EXPECT_LE(static_cast<long double>(view.angleStep), step);
  EXPECT_GT(static_cast<long double>(std::nextafter(view.angleStep, INFINITY)), step);
  EXPECT_TRUE(IsNearestFloat(std::nextafter(view.angleStep, INFINITY), step));
  EXPECT_EQ(std::bit_cast<uint32_t>(view.angleStep), 0x3CC90FDAu);
  EXPECT_TRUE(IsNearestFloat(view.spotGain, 1.05L));
  EXPECT_TRUE(IsNearestFloat(view.zoomInFactor, 1.2L));
  EXPECT_TRUE(IsNearestFloat(view.zoomOutFactor, 0.8L));
  EXPECT_EQ(view.scale, 10.0f);
  EXPECT_EQ(view.renderMode, 0);
  // The model origin at the middle of the screen; the map halves and the
  // normal scale that puts a unit component at the map's first and last
  // columns but one.
  EXPECT_EQ(2 * view.centerX, kScreenWidth);
  EXPECT_EQ(2 * view.centerY, kScreenHeight);
  EXPECT_EQ(2 * view.mapHalfWidth, kMapSize);
  EXPECT_EQ(2 * view.mapHalfHeight, kMapSize);
  EXPECT_EQ(view.normalMapScale + view.normalMapScale, kMapSize - 2);
  // The depth reset is 5000.0 read as 16.16 and 1,280,000.0 read as 24.8.
  EXPECT_EQ(kDepthReset, 5000 * 65536);
  EXPECT_EQ(kDepthReset, 1280000 * 256);
}

TEST(ViewSettingsTest, ZoomStepsRoundToFloatEachTime) {
  auto scene = std::make_unique<Scene>();
  auto noSeed = []() -> uint16_t { return 0; };
  HandleWindowMessage(*scene, kWmKeyDown, kVkAdd, noSeed);
  EXPECT_EQ(scene->view.scale, 12.0f);
  HandleWindowMessage(*scene, kWmKeyDown, kVkSubtract, noSeed);
  EXPECT_EQ(scene->view.scale, 9.6000004f);
  scene->view.scale = 10.0f;
  HandleWindowMessage(*scene, kWmKeyDown, kVkSubtract, noSeed);
  EXPECT_EQ(scene->view.scale, 8.0f);
  HandleWindowMessage(*scene, kWmKeyDown, kVkAdd, noSeed);
  EXPECT_EQ(scene->view.scale, 9.6000004f);
}

TEST(ViewSettingsTest, SpaceCyclesEightModesAndOtherKeysDoNothing) {
  auto scene = std::make_unique<Scene>();
  auto noSeed = []() -> uint16_t { return 0; };
  for (int i = 1; i <= 8; ++i) {
    EXPECT_EQ(HandleWindowMessage(*scene, kWmKeyDown, kVkSpace, noSeed), MessageResult::kHandled);
    EXPECT_EQ(scene->view.renderMode, i % 8);
  }
  const float scaleBefore = scene->view.scale;
  for (uintptr_t key : {0x25u, 0x26u, 0x41u, 0x0Du, 0xFFu}) {  // arrows, 'A', return, junk
    EXPECT_EQ(HandleWindowMessage(*scene, kWmKeyDown, key, noSeed), MessageResult::kHandled);
  }
  EXPECT_EQ(scene->view.renderMode, 0);
  EXPECT_EQ(scene->view.scale, scaleBefore);
  EXPECT_EQ(HandleWindowMessage(*scene, kWmKeyDown, kVkEscape, noSeed), MessageResult::kQuit);
  EXPECT_EQ(HandleWindowMessage(*scene, kWmDestroy, 0, noSeed), MessageResult::kQuit);
  EXPECT_EQ(HandleWindowMessage(*scene, 0x0010 /* close */, 0, noSeed), MessageResult::kPassToDefault);
}
