#include "render/bump_spot_stripe_span.h"
#include "render/bump_spot_stripe_triangle.h"

#include <gtest/gtest.h>

#include "filler_adapters.h"

using filler_model::DrawSquare;
using filler_model::FillImage;
using filler_model::Screen;
using filler_model::SpotCorner;
using Filler = filler_model::SpotFiller<filler_model::SpotMode::kBumpSpotStripe>;

namespace {

constexpr uint32_t kUntouched = 0x12345678u;

class BumpSpotStripeTriangleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (uint8_t& t : images.noise->texels) t = 7;  // flat noise: no displacement
    screen.Fill(kUntouched, kDepthReset);
  }
  filler_model::Images images;
  Screen screen;
  Filler filler{{}, &images};
};

}  // namespace

TEST_F(BumpSpotStripeTriangleTest, PixelIsTheByteProductOfAllFourBytes) {
  struct Case {
    const char* what;
    uint32_t light, stripe, expected;
  };
  const Case cases[] = {
      // White stripe: every byte c becomes (c x 255) >> 8, the light map's
      // fourth byte 255 too (254).
      {"white stripe", 0xFFFF8001u, 0xFFFFFFFFu, 0xFEFE7F00u},
      // Red stripe (fourth byte 0): only red survives and the fourth byte is 0.
      {"red stripe", 0xFFC0FF40u, 0x00FF0000u, 0x00BF0000u},
      {"half stripe", 0x80FF4020u, 0x80808080u, 0x407F2010u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    FillImage(*images.light, c.light);
    FillImage(*images.texture, c.stripe);
    DrawSquare(filler, screen, 700, 200, 250, 255, 255);
    EXPECT_EQ(screen.Pixel(120, 120), c.expected);
    EXPECT_EQ(screen.Depth(120, 120), 700 * 256);
  }
}

TEST_F(BumpSpotStripeTriangleTest, OffTheMapIsBlackInAllFourBytesWithDepthStored) {
  FillImage(*images.light, 0xFFFFFFFFu);
  FillImage(*images.texture, 0xFFFFFFFFu);
  // Noise around texel (30, 40) slopes by -1 across: map column 0 - 1 = -1.
  images.noise->texels[30 * 512 + 39] = 0;
  images.noise->texels[30 * 512 + 41] = 1;
  DrawSquare(filler, screen, 600, 40, 30, 0, 100);
  EXPECT_EQ(screen.Pixel(120, 120), 0u);
  EXPECT_EQ(screen.Depth(120, 120), 600 * 256);
  // A negative map position is black too, whatever the slope adds.
  SetUp();
  images.noise->texels[30 * 512 + 39] = 9;
  images.noise->texels[30 * 512 + 41] = 0;
  DrawSquare(filler, screen, 600, 40, 30, 100, -1);
  EXPECT_EQ(screen.Pixel(120, 120), 0u);
  EXPECT_EQ(screen.Depth(120, 120), 600 * 256);
  // Where the slope keeps it on the map the light shows through the stripe.
  DrawSquare(filler, screen, 599, 40, 30, 0, 100);
  EXPECT_EQ(screen.Pixel(120, 120), 0xFEFEFEFEu);
}

TEST_F(BumpSpotStripeTriangleTest, EveryEdgeValueStepsBy255Over256) {
  // dx = 256 over 128 rows: 510 per row, so the edge has moved 255 pixels
  // after 128 rows, not 256.
  EXPECT_EQ(QuotientScaledSlope(256, 128), 510);
  EXPECT_EQ(128 * QuotientScaledSlope(256, 128), 255 * 256);
  FillImage(*images.light, 0xFFFFFFFFu);
  FillImage(*images.texture, 0xFFFFFFFFu);
  // Long edge from (0, 0) to (256, 128), short edge straight down column 0:
  // row 127 ends before column (127 x 510) >> 8 = 253 (254 with the
  // truncating rule of the other fillers).
  const SpotCorner tri[3] = {{0, 0, 100, 0, 0, 9, 9}, {0, 128, 100, 0, 0, 9, 9}, {256, 128, 100, 0, 0, 9, 9}};
  filler.Draw(tri, screen);
  EXPECT_EQ(screen.Pixel(252, 127), 0xFEFEFEFEu);
  EXPECT_EQ(screen.Pixel(253, 127), kUntouched);
  EXPECT_EQ(screen.Pixel(0, 128), kUntouched);

  // Depth steps the same way, and its span increment is rounded: depth
  // 0 -> 100 over dy = 128 is round(100 x 255 / 128) = 199 per row (200
  // with truncation), so row 100 starts at depth 19900.
  SetUp();
  const SpotCorner deep[3] = {{0, 0, 0, 0, 0, 9, 9}, {100, 128, 0, 0, 0, 9, 9}, {0, 128, 100, 0, 0, 9, 9}};
  filler.Draw(deep, screen);
  EXPECT_EQ(screen.Depth(0, 100), 100 * 199);
  // Depth across a span is rounded as well: 0 -> 2 (in 24.8) over 3 pixels
  // is 0.67 -> 1 per pixel, so the third pixel holds 2 (truncation gives 0).
  SetUp();
  const SpotEnd f{{100 * 256, 0, 0, 0, 9 * 256, 9 * 256}}, g{{103 * 256, 2, 0, 0, 9 * 256, 9 * 256}};
  filler_model::DrawRuleSpan(BumpSpotStripeRule{{}, {}, *images.noise, *images.light, *images.texture}, 11, f, g,
                             *screen.color, *screen.depth);
  EXPECT_EQ(screen.Depth(102, 11), 2);
}

TEST_F(BumpSpotStripeTriangleTest, RejectsHalvesAndEqualDepth) {
  FillImage(*images.light, 0xFFFFFFFFu);
  FillImage(*images.texture, 0xFFFFFFFFu);
  const SpotCorner rejected[][3] = {
      {{-1, 10, 0, 0, 0, 0, 0}, {-50, 40, 0, 0, 0, 0, 0}, {-3, 90, 0, 0, 0, 0, 0}},
      {{10, -1, 0, 0, 0, 0, 0}, {50, -40, 0, 0, 0, 0, 0}, {30, -90, 0, 0, 0, 0, 0}},
      {{10, 20, 0, 0, 0, 0, 0}, {200, 20, 0, 0, 0, 0, 0}, {400, 20, 0, 0, 0, 0, 0}},
      {{10, 450, 0, 0, 0, 0, 0}, {50, 470, 0, 0, 0, 0, 0}, {30, 900, 0, 0, 0, 0, 0}},
  };
  for (const auto& tri : rejected) {
    filler.Draw(tri, screen);
    EXPECT_EQ(screen.Changed(kUntouched, kDepthReset), 0);
  }
  // Flat top: rows 5 to 8 only, starting with the full width 10..19.
  const SpotCorner flatTop[3] = {{10, 5, 50, 0, 0, 9, 9}, {20, 5, 50, 0, 0, 9, 9}, {15, 9, 50, 0, 0, 9, 9}};
  filler.Draw(flatTop, screen);
  EXPECT_EQ(screen.Pixel(19, 5), 0xFEFEFEFEu);
  EXPECT_EQ(screen.Pixel(20, 5), kUntouched);
  for (int x = 0; x < 800; ++x) EXPECT_EQ(screen.Pixel(x, 9), kUntouched);

  // Equal depth keeps the first pixel; a nearer one replaces it.
  SetUp();
  FillImage(*images.light, 0xFFFFFFFFu);
  FillImage(*images.texture, 0xFFFFFFFFu);
  DrawSquare(filler, screen, 300, 0, 0, 9, 9);
  FillImage(*images.texture, 0x80808080u);
  DrawSquare(filler, screen, 300, 0, 0, 9, 9);
  EXPECT_EQ(screen.Pixel(110, 110), 0xFEFEFEFEu);
  DrawSquare(filler, screen, 299, 0, 0, 9, 9);
  EXPECT_EQ(screen.Pixel(110, 110), 0x7F7F7F7Fu);
}

// Small noise keeps most displaced positions on the map; any noise sends
// many of them off it.
TEST_F(BumpSpotStripeTriangleTest, EveryFormMatchesTheModel) {
  std::mt19937 rng(23);
  for (int noiseRange : {3, 6, 255}) {
    images.Randomize(rng, noiseRange);
    EXPECT_TRUE(filler_model::SpotFillerAgrees(filler, 10 * noiseRange + 1)) << "noise range " << noiseRange;
  }
}
