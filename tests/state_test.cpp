#include <gtest/gtest.h>

#include <bit>
#include <memory>

#include "app/window_proc.h"
#include "scene/state.h"

TEST(ViewSettingsTest, DefaultsHoldTheirExactBits) {
  const ViewSettings view;
  EXPECT_EQ(std::bit_cast<uint32_t>(view.angleStep), 0x3CC90FDAu);
  EXPECT_EQ(view.spotGain, 1.0499999523162842f);
  EXPECT_EQ(view.zoomInFactor, 1.2000000476837158f);
  EXPECT_EQ(view.zoomOutFactor, 0.800000011920929f);
  EXPECT_EQ(view.scale, 10.0f);
  EXPECT_EQ(view.renderMode, 0);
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
