/*
 * Checks the 16-bit generator and the light tables drawn from it. NextRandom is pinned first by
 * known states, its cycle length, its fixed points and its range. ReplayDraws then repeats the
 * draws of one randomisation with NextRandom itself, so RandomizeLights is checked for the order
 * of its draws as well as their values. The last tests cover NormalizeLights, on the default
 * directions and on randomised ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lighting/lights.h"
#include "lighting/random.h"

TEST(NextRandomTest, FirstDrawsAndStatesFromZero) {
  // Each call steps the state and then scales it. From 0, adding 0x9248 and rotating right by 3
  // gives 0x1249 (4681), and 255 * 4681 / 65536 = 18.2 is drawn as 18.
  const int32_t expectedDraws[8] = {18, 52, 88, 124, 129, 161, 229, 46};
  const uint16_t expectedStates[8] = {0x1249, 0x3492, 0x58DB, 0x7D64, 0x81F5, 0xA287, 0xE699, 0x2F1C};
  uint16_t state = 0;
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(NextRandom(state, 0, 255), expectedDraws[i]) << "draw " << i;
    EXPECT_EQ(state, expectedStates[i]) << "draw " << i;
  }
}

TEST(NextRandomTest, StateFromZeroRepeatsAfter63331Steps) {
  uint16_t state = 0;
  int steps = 0;
  // The state starts at 0, so the step has to come before the test. There are 65536 states, so the
  // limit of 70000 is reached only if 0 never returns, and the count then fails.
  do {
    NextRandom(state, 0, 1);
    ++steps;
  } while (state != 0 && steps < 70000);
  EXPECT_EQ(steps, 63331);
}

TEST(NextRandomTest, FixedPointsDrawTheSameFractionOfEveryRange) {
  // 0x5E0A + 0x9248 = 0xF052, which rotated right by 3 is 0x5E0A again. With hi = 800 it draws 800
  // * 24074 / 65536, which is 293.
  for (uint16_t fixedPoint : {uint16_t{0x5E0A}, uint16_t{0x829C}}) {
    uint16_t state = fixedPoint;
    NextRandom(state, 0, 1);
    EXPECT_EQ(state, fixedPoint);
    // Every draw scales the same state: (hi - lo) * state / 65536.
    for (int16_t hi : {int16_t{255}, int16_t{800}, int16_t{1000}}) {
      EXPECT_EQ(NextRandom(state, 0, hi), (hi * fixedPoint) >> 16);
      EXPECT_EQ(state, fixedPoint);
    }
  }
}

TEST(NextRandomTest, ResultStaysInRangeAndUnitRangeGivesLo) {
  uint16_t state = 0;
  for (int i = 0; i < 70000; ++i) {
    const int16_t lo = static_cast<int16_t>(i % 300);
    const int16_t hi = static_cast<int16_t>(lo + 1 + i % 700);
    const int32_t drawn = NextRandom(state, lo, hi);
    ASSERT_GE(drawn, lo);
    ASSERT_LT(drawn, hi);
    // The scaled part stays below the span, so a span of 1 can add only 0. This call also steps
    // the state, making two steps a round; as the cycle from 0 is odd in length, the ranged draw
    // above still meets each of its states.
    ASSERT_EQ(NextRandom(state, lo, static_cast<int16_t>(lo + 1)), lo);
  }
}

TEST(NextRandomTest, SumIsReadAsSigned16Bit) {
  // 0x6DBC + 0x9248 = 0x0004, rotated right by 3: 0x8000. The span
  // -32000 - 32000 wraps to 1536, whose high half at 0x8000 is 768, and
  // 32000 + 768 = 32768 reads back as -32768.
  uint16_t state = 0x6DBC;
  // hi may lie below lo. A span kept at its full -64000 would give 32000 - 32000 = 0 here, so the
  // wrap to 16 bits shows in the result.
  EXPECT_EQ(NextRandom(state, 32000, -32000), -32768);
  EXPECT_EQ(state, 0x8000);
}

namespace {

// The thirty-six draws of one randomisation, replayed from the seed.
std::vector<int32_t> ReplayDraws(uint16_t seed) {
  std::vector<int32_t> draws;
  uint16_t state = seed;
  for (int light = 0; light < kLightCount; ++light) {
    draws.push_back(NextRandom(state, 0, 800));
    draws.push_back(NextRandom(state, 0, 800));
    draws.push_back(NextRandom(state, 0, 1000));
    int32_t specular[3], diffuse[3];
    // Specular must be drawn first: each specular value is the exclusive upper bound of its
    // diffuse draw, and that in turn bounds the ambient draw. The ranges cannot be empty, since
    // specular is at least 220 and diffuse at least 100.
    for (int32_t& s : specular) draws.push_back(s = NextRandom(state, 220, 255));
    for (int k = 0; k < 3; ++k) draws.push_back(diffuse[k] = NextRandom(state, 100, static_cast<int16_t>(specular[k])));
    for (int k = 0; k < 3; ++k) draws.push_back(NextRandom(state, 1, static_cast<int16_t>(diffuse[k])));
  }
  return draws;
}

}  // namespace

TEST(RandomizeLightsTest, DrawsInOrderAndKeepsSharpnessAndFillers) {
  for (uint16_t seed :
       {uint16_t{0}, uint16_t{1}, uint16_t{0x1234}, uint16_t{0x5E0A}, uint16_t{0x829C}, uint16_t{0xFFFF}}) {
    LightTable table;
    // Values other than the defaults, so that a randomisation which reset these fields would be
    // noticed.
    table.lights[1].sharpness = 255;
    table.lights[2].filler1 = 77;
    // A starting state unlike any of the seeds, to show that the seed replaces it.
    uint16_t state = 99;
    RandomizeLights(table, state, seed);
    const std::vector<int32_t> draws = ReplayDraws(seed);
    uint16_t replayState = seed;
    // The range does not affect how the state moves, so the smallest one serves for counting
    // steps.
    for (size_t i = 0; i < draws.size(); ++i) NextRandom(replayState, 0, 1);
    EXPECT_EQ(state, replayState) << "thirty-six steps from the seed";
    for (int i = 0; i < kLightCount; ++i) {
      const LightRecord& light = table.lights[i];
      // Twelve draws a light: 0 to 2 direction, 3 to 5 specular, 6 to 8 diffuse, 9 to 11 ambient.
      const int32_t* d = &draws[static_cast<size_t>(i) * 12];
      EXPECT_EQ(light.direction.x, static_cast<float>((d[0] - 400) / 400.0L));
      EXPECT_EQ(light.direction.y, static_cast<float>((d[1] - 400) / 400.0L));
      // For a zero draw the integer negation gives +0 here, which compares equal to -0; the next
      // test checks the sign.
      EXPECT_EQ(light.direction.z, static_cast<float>(-d[2] / 500.0L));
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(light.specular[k], d[3 + k]);
        EXPECT_EQ(light.diffuse[k], d[6 + k]);
        EXPECT_EQ(light.ambient[k], d[9 + k]);
        EXPECT_GE(light.ambient[k], 1);
        EXPECT_LT(light.ambient[k], light.diffuse[k]);
        EXPECT_LT(light.diffuse[k], light.specular[k]);
        EXPECT_LE(light.specular[k], 254);
        EXPECT_GE(light.diffuse[k], 100);
      }
    }
    EXPECT_EQ(table.lights[0].sharpness, 5);
    EXPECT_EQ(table.lights[1].sharpness, 255);
    EXPECT_EQ(table.lights[2].sharpness, 5);
    EXPECT_EQ(table.lights[2].filler1, 77);
    EXPECT_EQ(table.lights[0].filler0, 0);
    EXPECT_EQ(table.byteSize, 114);
  }
}

TEST(RandomizeLightsTest, DirectionQuotientsRoundOnceToFloat) {
  // Over many seeds, every direction is an exact draw / 400 or -draw / 500
  // rounded to the nearest float; z of a zero draw is -0.
  bool sawNegativeZero = false;
  for (uint32_t seed = 0; seed < 65536; seed += 7) {
    LightTable table;
    uint16_t state = 0;
    RandomizeLights(table, state, static_cast<uint16_t>(seed));
    for (const LightRecord& light : table.lights) {
      EXPECT_GE(light.direction.x, -1.0f);
      // The largest x draw is 799, and 399 / 400 = 0.9975. Likewise the largest z draw, 999, gives
      // -1.998.
      EXPECT_LE(light.direction.x, 0.9975f);
      EXPECT_LE(light.direction.z, 0.0f);
      EXPECT_TRUE(std::signbit(light.direction.z));
      EXPECT_GE(light.direction.z, -1.998f);
      if (light.direction.z == 0.0f) sawNegativeZero = true;
    }
  }
  // Find a seed whose z draw is 0 directly and check the sign.
  for (uint32_t seed = 0; seed < 65536; ++seed) {
    // The z of light 0 is the third draw, so two draws are discarded first. The sampled seeds
    // above may miss a zero, while this search tries each seed until it finds one.
    uint16_t state = static_cast<uint16_t>(seed);
    NextRandom(state, 0, 800);
    NextRandom(state, 0, 800);
    if (NextRandom(state, 0, 1000) != 0) continue;
    LightTable table;
    uint16_t s = 0;
    RandomizeLights(table, s, static_cast<uint16_t>(seed));
    EXPECT_EQ(table.lights[0].direction.z, 0.0f);
    EXPECT_TRUE(std::signbit(table.lights[0].direction.z));
    sawNegativeZero = true;
    break;
  }
  EXPECT_TRUE(sawNegativeZero);
}

TEST(NormalizeLightsTest, DefaultDirections) {
  LightTable table;
  NormalizeLights(table);
  // Compared for exact equality, so a change in how NormalizeLights rounds shows up here.
  const Vector3 expected[3] = {
      {0.0f, 0.0f, -1.0f}, {-0.40824831f, -0.40824831f, -0.81649661f}, {0.40824831f, 0.40824831f, -0.81649661f}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(table.lights[i].direction.x, expected[i].x) << i;
    EXPECT_EQ(table.lights[i].direction.y, expected[i].y) << i;
    EXPECT_EQ(table.lights[i].direction.z, expected[i].z) << i;
  }
}

TEST(NormalizeLightsTest, RandomDirectionsBecomeUnitOrStayZero) {
  for (uint32_t seed = 0; seed < 65536; seed += 13) {
    LightTable table;
    uint16_t state = 0;
    RandomizeLights(table, state, static_cast<uint16_t>(seed));
    NormalizeLights(table);
    for (const LightRecord& light : table.lights) {
      const double x = light.direction.x, y = light.direction.y, z = light.direction.z;
      const double length = std::sqrt(x * x + y * y + z * z);
      // Draws of 400, 400 and 0 give a zero vector, which has no unit form and is skipped. A NaN
      // length does not equal 0, so it would still reach the check and fail.
      if (length != 0.0) {
        ASSERT_NEAR(length, 1.0, 2e-7) << "seed " << seed;
      }
    }
  }
}
