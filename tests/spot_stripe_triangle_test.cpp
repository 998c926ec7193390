#include "render/spot_stripe_span.h"
#include "render/spot_stripe_triangle.h"

#include <gtest/gtest.h>

#include "filler_adapters.h"

using filler_model::DrawSquare;
using filler_model::FillImage;
using filler_model::Screen;
using filler_model::SpotCorner;
using Filler = filler_model::SpotFiller<filler_model::SpotMode::kSpotStripe>;

namespace {

constexpr uint32_t kUntouched = 0x12345678u;

class SpotStripeTriangleTest : public ::testing::Test {
 protected:
  void SetUp() override { screen.Fill(kUntouched, kDepthReset); }
  filler_model::Images images;
  Screen screen;
  Filler filler{{}, &images};
};

}  // namespace

TEST_F(SpotStripeTriangleTest, PixelIsTheByteProductWithFourthByte255) {
  struct Case {
    const char* what;
    uint32_t light, stripe, expected;
  };
  const Case cases[] = {
      // White stripe: each light channel c becomes (c x 255) >> 8.
      {"white stripe", 0x00FF8000u, 0xFFFFFFFFu, 0xFFFE7F00u},
      // Red stripe: blue and green vanish, red is (S red x 255) >> 8.
      {"red stripe", 0x00C0FF40u, 0x00FF0000u, 0xFFBF0000u},
      // The fourth byte is 255 whatever the texels hold there.
      {"fourth byte", 0xAB102030u, 0x00808080u, 0xFF081018u},
      {"black light", 0xFF000000u, 0xFFFFFFFFu, 0xFF000000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    FillImage(*images.light, c.light);
    FillImage(*images.texture, c.stripe);
    DrawSquare(filler, screen, 700, 200, 250, 255, 255);
    EXPECT_EQ(screen.Pixel(120, 120), c.expected);
    EXPECT_EQ(screen.Depth(120, 120), 700 * 256);
    EXPECT_EQ(screen.Changed(kUntouched, kDepthReset), 40 * 40);
  }
}

TEST_F(SpotStripeTriangleTest, TexelsComeFromBothPositionsAndWrapInTheirImages) {
  // Stripe texels tell their column in blue and their row in green (red
  // 255); light texels tell theirs in red (blue and green 255).
  for (uint32_t i = 0; i < kMapTexels; ++i) {
    const uint32_t row = i >> 9, column = i & 511;
    images.texture->texels[i] = 0x00FF0000u | (row & 0xFF) << 8 | (column & 0xFF);
    images.light->texels[i] = ((row + 3 * column) & 0xFF) << 16 | 0xFFFFu;
  }
  DrawSquare(filler, screen, 700, 37, 81, 300, 400);
  const uint32_t light = (400 + 3 * 300) & 0xFF;
  EXPECT_EQ(screen.Pixel(120, 120), 0xFF000000u | (light * 255 >> 8) << 16 | (81 * 255 >> 8) << 8 | (37 * 255 >> 8));

  // A map position of -1 reads the last texel of the row before (the index
  // wraps through the whole image), not a texel outside it.
  SetUp();
  FillImage(*images.texture, 0xFFFFFFFFu);
  FillImage(*images.light, 0);
  images.light->texels[kMapTexels - 1] = 0x00102030u;  // row -1 wraps to 511
  images.light->texels[9 * 512 + 511] = 0x00405060u;   // column -1 of row 10
  DrawSquare(filler, screen, 700, 10, 10, -1, 0);
  EXPECT_EQ(screen.Pixel(120, 120), 0xFF0F1F2Fu);
  SetUp();
  DrawSquare(filler, screen, 700, 10, 10, -1, 10);
  EXPECT_EQ(screen.Pixel(120, 120), 0xFF3F4F5Fu);
}

TEST_F(SpotStripeTriangleTest, EdgesStepByTheTruncatingRuleAndSpansRound) {
  // du = 256 over 128 rows steps 512 per row here (not 510 as in mode 3):
  // column 0 of row 126 shows stripe column 252, row 127 column 254.
  for (uint32_t i = 0; i < kMapTexels; ++i) images.texture->texels[i] = i & 0xFF;
  FillImage(*images.light, 0xFFFFFFFFu);
  const SpotCorner tri[3] = {{0, 0, 100, 0, 0, 9, 9}, {100, 128, 100, 0, 0, 9, 9}, {0, 128, 100, 256, 0, 9, 9}};
  filler.Draw(tri, screen);
  EXPECT_EQ(screen.Pixel(0, 126), 0xFF000000u | (252 * 255 >> 8));
  EXPECT_EQ(screen.Pixel(0, 127), 0xFF000000u | (254 * 255 >> 8));

  // A span from column -3 to 2 with u 0 -> 50 texels: pixels 0 and 1 read
  // columns 30 and 40, the values of the unclipped span.
  SetUp();
  const SpotEnd a{{-3 * 256, 500 * 256, 0, 0, 0, 0}}, e{{2 * 256, 500 * 256, 50 * 256, 0, 0, 0}};
  filler_model::DrawRuleSpan(SpotStripeRule{{}, {}, *images.light, *images.texture}, 10, a, e, *screen.color,
                             *screen.depth);
  EXPECT_EQ(screen.Pixel(0, 10), 0xFF000000u | (30 * 255 >> 8));
  EXPECT_EQ(screen.Pixel(1, 10), 0xFF000000u | (40 * 255 >> 8));
  EXPECT_EQ(screen.Changed(kUntouched, kDepthReset), 2);
  // 767 / 3 = 255.67 rounds to 256 per pixel: the third pixel reads column 2.
  const SpotEnd f{{100 * 256, 0, 0, 0, 0, 0}}, g{{103 * 256, 0, 3 * 256 - 1, 0, 0, 0}};
  filler_model::DrawRuleSpan(SpotStripeRule{{}, {}, *images.light, *images.texture}, 11, f, g, *screen.color,
                             *screen.depth);
  EXPECT_EQ(screen.Pixel(102, 11), 0xFF000000u | (2 * 255 >> 8));
}

TEST_F(SpotStripeTriangleTest, RejectsHalvesAndEqualDepth) {
  FillImage(*images.light, 0x00FFFFFFu);
  FillImage(*images.texture, 0x00FFFFFFu);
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
  const SpotCorner flatTop[3] = {{10, 5, 50, 0, 0, 0, 0}, {20, 5, 50, 0, 0, 0, 0}, {15, 9, 50, 0, 0, 0, 0}};
  filler.Draw(flatTop, screen);
  EXPECT_EQ(screen.Changed(kUntouched, kDepthReset), 10 + 7 + 5 + 3);
  EXPECT_EQ(screen.Pixel(19, 5), 0xFFFEFEFEu);

  // Equal depth keeps the first pixel; a nearer one replaces it.
  SetUp();
  DrawSquare(filler, screen, 300, 0, 0, 0, 0);
  FillImage(*images.light, 0x00808080u);
  DrawSquare(filler, screen, 300, 0, 0, 0, 0);
  EXPECT_EQ(screen.Pixel(110, 110), 0xFFFEFEFEu);
  DrawSquare(filler, screen, 299, 0, 0, 0, 0);
  EXPECT_EQ(screen.Pixel(110, 110), 0xFF7F7F7Fu);
}

TEST_F(SpotStripeTriangleTest, EveryFormMatchesTheModel) {
  std::mt19937 rng(13);
  images.Randomize(rng, 255);
  EXPECT_TRUE(filler_model::SpotFillerAgrees(filler, 17));
}
