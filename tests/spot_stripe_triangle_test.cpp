#include "render/spot_stripe_span.h"
#include "render/spot_stripe_triangle.h"

#include <gtest/gtest.h>

#include "render/simd.h"
#include "spot_checks.h"

using spot_model::Bench;
using spot_model::FillImage;
using spot_model::Mode;
using spot_model::Vertex;

namespace {

constexpr Mode kMode = Mode::kSpotStripe;
constexpr uint32_t kUntouched = 0x12345678u;

// Draws with the widest pixel loop, or with the one asked for.
void Draw(const Vertex v[3], Bench& b, simd::SpanForm form = simd::WidestSpanForm()) {
  ScreenVertex screen[3];
  TexCoord tex[3];
  MapCoord map[3];
  spot_model::Split(v, screen, tex, map);
  DrawSpotStripeTriangleAs(form, screen, tex, map, *b.spotMap, *b.stripes, *b.color, *b.depth);
}

class SpotStripeTriangleTest : public ::testing::Test {
 protected:
  void SetUp() override { b.ClearBuffers(kUntouched, kDepthReset); }
  Bench b;
};

void DrawSquare(Bench& b, int16_t depth, int16_t u, int16_t v, int16_t mx, int16_t my) {
  spot_model::DrawSquare([&](const Vertex tri[3]) { Draw(tri, b); }, depth, u, v, mx, my);
}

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
    FillImage(*b.spotMap, c.light);
    FillImage(*b.stripes, c.stripe);
    DrawSquare(b, 700, 200, 250, 255, 255);
    EXPECT_EQ(b.Pixel(120, 120), c.expected);
    EXPECT_EQ(b.Depth(120, 120), 700 * 256);
    EXPECT_EQ(b.ChangedCells(kUntouched, kDepthReset), 40 * 40);
  }
}

TEST_F(SpotStripeTriangleTest, TexelsComeFromBothPositionsAndWrapInTheirImages) {
  // Stripe texels tell their column in blue and their row in green (red
  // 255); light texels tell theirs in red (blue and green 255).
  for (uint32_t i = 0; i < kMapTexels; ++i) {
    const uint32_t row = i >> 9, column = i & 511;
    b.stripes->texels[i] = 0x00FF0000u | (row & 0xFF) << 8 | (column & 0xFF);
    b.spotMap->texels[i] = ((row + 3 * column) & 0xFF) << 16 | 0xFFFFu;
  }
  DrawSquare(b, 700, 37, 81, 300, 400);
  const uint32_t light = (400 + 3 * 300) & 0xFF;
  EXPECT_EQ(b.Pixel(120, 120), 0xFF000000u | (light * 255 >> 8) << 16 | (81 * 255 >> 8) << 8 | (37 * 255 >> 8));

  // A map position of -1 reads the last texel of the row before (the index
  // wraps through the whole image), not a texel outside it.
  SetUp();
  FillImage(*b.stripes, 0xFFFFFFFFu);
  FillImage(*b.spotMap, 0);
  b.spotMap->texels[kMapTexels - 1] = 0x00102030u;  // row -1 wraps to 511
  b.spotMap->texels[9 * 512 + 511] = 0x00405060u;   // column -1 of row 10
  DrawSquare(b, 700, 10, 10, -1, 0);
  EXPECT_EQ(b.Pixel(120, 120), 0xFF0F1F2Fu);
  SetUp();
  DrawSquare(b, 700, 10, 10, -1, 10);
  EXPECT_EQ(b.Pixel(120, 120), 0xFF3F4F5Fu);
}

TEST_F(SpotStripeTriangleTest, EdgesStepByTheTruncatingRuleAndSpansRound) {
  // du = 256 over 128 rows steps 512 per row here (not 510 as in mode 3):
  // column 0 of row 126 shows stripe column 252, row 127 column 254.
  for (uint32_t i = 0; i < kMapTexels; ++i) b.stripes->texels[i] = i & 0xFF;
  FillImage(*b.spotMap, 0xFFFFFFFFu);
  const Vertex tri[3] = {{0, 0, 100, 0, 0, 9, 9}, {100, 128, 100, 0, 0, 9, 9}, {0, 128, 100, 256, 0, 9, 9}};
  Draw(tri, b);
  EXPECT_EQ(b.Pixel(0, 126), 0xFF000000u | (252 * 255 >> 8));
  EXPECT_EQ(b.Pixel(0, 127), 0xFF000000u | (254 * 255 >> 8));

  // A span from column -3 to 2 with u 0 -> 50 texels: pixels 0 and 1 read
  // columns 30 and 40, the values of the unclipped span.
  SetUp();
  const SpotEnd a{{-3 * 256, 500 * 256, 0, 0, 0, 0}}, e{{2 * 256, 500 * 256, 50 * 256, 0, 0, 0}};
  DrawSpotStripeSpan(10, a, e, *b.spotMap, *b.stripes, *b.color, *b.depth);
  EXPECT_EQ(b.Pixel(0, 10), 0xFF000000u | (30 * 255 >> 8));
  EXPECT_EQ(b.Pixel(1, 10), 0xFF000000u | (40 * 255 >> 8));
  EXPECT_EQ(b.ChangedCells(kUntouched, kDepthReset), 2);
  // 767 / 3 = 255.67 rounds to 256 per pixel: the third pixel reads column 2.
  const SpotEnd f{{100 * 256, 0, 0, 0, 0, 0}}, g{{103 * 256, 0, 3 * 256 - 1, 0, 0, 0}};
  DrawSpotStripeSpan(11, f, g, *b.spotMap, *b.stripes, *b.color, *b.depth);
  EXPECT_EQ(b.Pixel(102, 11), 0xFF000000u | (2 * 255 >> 8));
}

TEST_F(SpotStripeTriangleTest, RejectsHalvesAndEqualDepth) {
  FillImage(*b.spotMap, 0x00FFFFFFu);
  FillImage(*b.stripes, 0x00FFFFFFu);
  const Vertex rejected[][3] = {
      {{-1, 10, 0, 0, 0, 0, 0}, {-50, 40, 0, 0, 0, 0, 0}, {-3, 90, 0, 0, 0, 0, 0}},
      {{10, -1, 0, 0, 0, 0, 0}, {50, -40, 0, 0, 0, 0, 0}, {30, -90, 0, 0, 0, 0, 0}},
      {{10, 20, 0, 0, 0, 0, 0}, {200, 20, 0, 0, 0, 0, 0}, {400, 20, 0, 0, 0, 0, 0}},
      {{10, 450, 0, 0, 0, 0, 0}, {50, 470, 0, 0, 0, 0, 0}, {30, 900, 0, 0, 0, 0, 0}},
  };
  for (const auto& tri : rejected) {
    Draw(tri, b);
    EXPECT_EQ(b.ChangedCells(kUntouched, kDepthReset), 0);
  }
  // Flat top: rows 5 to 8 only, starting with the full width 10..19.
  const Vertex flatTop[3] = {{10, 5, 50, 0, 0, 0, 0}, {20, 5, 50, 0, 0, 0, 0}, {15, 9, 50, 0, 0, 0, 0}};
  Draw(flatTop, b);
  EXPECT_EQ(b.ChangedCells(kUntouched, kDepthReset), 10 + 7 + 5 + 3);
  EXPECT_EQ(b.Pixel(19, 5), 0xFFFEFEFEu);

  // Equal depth keeps the first pixel; a nearer one replaces it.
  SetUp();
  DrawSquare(b, 300, 0, 0, 0, 0);
  FillImage(*b.spotMap, 0x00808080u);
  DrawSquare(b, 300, 0, 0, 0, 0);
  EXPECT_EQ(b.Pixel(110, 110), 0xFFFEFEFEu);
  DrawSquare(b, 299, 0, 0, 0, 0);
  EXPECT_EQ(b.Pixel(110, 110), 0xFF7F7F7Fu);
}

TEST_F(SpotStripeTriangleTest, SpanFormsGiveTheRuleOnRandomSpans) {
  std::mt19937 rng(13);
  b.RandomImages(rng, 255);
  b.RandomBuffers(rng);
  std::vector<SpotSpan> spans = spot_model::SpansAtTheBufferEnd(rng);
  for (int i = 0; i < 6000; ++i) spans.push_back(spot_model::RandomSpan(rng, i % 4 == 0));
  ASSERT_TRUE(spot_model::FormsAgree(
      kMode, spans, b,
      [&](const SpotSpan& t) { FillSpotStripeSpanScalar(t, *b.spotMap, *b.stripes, *b.color, *b.depth); },
      [&](const SpotSpan& t) { FillSpotStripeSpanSse41(t, *b.spotMap, *b.stripes, *b.color, *b.depth); },
      [&](const SpotSpan& t) { FillSpotStripeSpanAvx2(t, *b.spotMap, *b.stripes, *b.color, *b.depth); }));
}

TEST_F(SpotStripeTriangleTest, SpansAndTrianglesGiveTheRuleOnRandomInput) {
  std::mt19937 rng(17);
  b.RandomImages(rng, 255);
  b.RandomBuffers(rng);
  ASSERT_TRUE(spot_model::SpansAndTrianglesAgree(
      kMode, rng, b,
      [&](int32_t row, const SpotEnd& a, const SpotEnd& e) {
        DrawSpotStripeSpan(row, a, e, *b.spotMap, *b.stripes, *b.color, *b.depth);
      },
      [&](const Vertex tri[3], simd::SpanForm form) { Draw(tri, b, form); }));
}
