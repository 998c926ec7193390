#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "lighting/random.h"
#include "lighting/textures.h"

namespace {

void ExpectFirstTexels(const Image8& noise, const uint8_t (&expected)[8]) {
  for (int i = 0; i < 8; ++i) EXPECT_EQ(noise.texels[i], expected[i]) << "texel " << i;
}

}  // namespace

TEST(NoiseTextureTest, FillBeforeBlurring) {
  auto noise = std::make_unique<Image8>();
  uint16_t state = 0;
  FillNoiseTexture(state, *noise);
  ExpectFirstTexels(*noise, {18, 52, 88, 124, 129, 161, 229, 46});
  EXPECT_EQ(*std::max_element(std::begin(noise->texels), std::end(noise->texels)), 254);
}

TEST(NoiseTextureTest, BlurPassWorksInPlaceAndWrapsOnTheLinearIndex) {
  // One bright texel at the very end, traced by hand through one pass.
  auto noise = std::make_unique<Image8>();
  noise->texels[262143] = 200;
  BlurNoiseOnce(*noise);
  const uint8_t* n = noise->texels;
  EXPECT_EQ(n[0], 50);  // its left neighbour is texel 262143, not yet updated
  EXPECT_EQ(n[1], 12);  // the left neighbour already holds the new 50
  EXPECT_EQ(n[2], 3);
  EXPECT_EQ(n[3], 0);
  EXPECT_EQ(n[511], 50);     // its upper neighbour is texel 262143, still old
  EXPECT_EQ(n[512], 25);     // new left (texel 511) and new upper (texel 0), 50 each
  EXPECT_EQ(n[513], 9);      // new left 25 and new upper 12
  EXPECT_EQ(n[261631], 50);  // above the bright texel, still old below it
  EXPECT_EQ(n[261632], 25);  // new left 50 and, across the wrap, texel 0 below: new 50
  EXPECT_EQ(n[262142], 50);
  // Its own old 200 does not count; all four neighbours are new values of 50.
  EXPECT_EQ(n[262143], 50);
}

TEST(NoiseTextureTest, BlurredValues) {
  auto noise = std::make_unique<Image8>();
  uint16_t state = 0;
  BuildNoiseTexture(state, *noise);
  ExpectFirstTexels(*noise, {105, 112, 116, 111, 106, 103, 100, 98});
  EXPECT_EQ(noise->texels[262143], 108);
  const auto [smallest, largest] = std::minmax_element(std::begin(noise->texels), std::end(noise->texels));
  EXPECT_EQ(*smallest, 83);
  EXPECT_EQ(*largest, 161);
  // 262,144 steps from 0: the period is 63,331, so the state is 262144 mod 63331 steps on.
  uint16_t expectedState = 0;
  for (int i = 0; i < 262144 % 63331; ++i) NextRandom(expectedState, 0, 1);
  EXPECT_EQ(state, expectedState);
}

TEST(StripeTextureTest, SixteenColumnBandsStartingWhite) {
  auto stripes = std::make_unique<Image32>();
  BuildStripeTexture(*stripes);
  for (int row : {0, 1, 255, 511}) {
    for (int column : {0, 15, 480}) EXPECT_EQ(stripes->texels[row * 512 + column], 0xFFFFFFFFu);
    for (int column : {16, 31, 496, 511}) EXPECT_EQ(stripes->texels[row * 512 + column], 0x00FF0000u);
  }
  for (int i = 0; i < kMapTexels; ++i) {
    const uint32_t expected = (i % 512) % 32 < 16 ? 0xFFFFFFFFu : 0x00FF0000u;
    ASSERT_EQ(stripes->texels[i], expected) << "texel " << i;
  }
}
