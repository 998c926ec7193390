#include "render/bump_spot_stripe_span.h"
#include "render/bump_spot_stripe_triangle.h"

#include <gtest/gtest.h>

#include "render/simd.h"
#include "spot_checks.h"

using spot_model::Bench;
using spot_model::FillImage;
using spot_model::Mode;
using spot_model::Vertex;

namespace {

constexpr Mode kMode = Mode::kBumpSpotStripe;
constexpr uint32_t kUntouched = 0x12345678u;

// Draws with the widest pixel loop, or with the one asked for.
void Draw(const Vertex v[3], Bench& b, simd::SpanForm form = simd::WidestSpanForm()) {
  ScreenVertex screen[3];
  TexCoord tex[3];
  MapCoord map[3];
  spot_model::Split(v, screen, tex, map);
  DrawBumpSpotStripeTriangleAs(form, screen, tex, map, *b.noise, *b.spotMap, *b.stripes, *b.color, *b.depth);
}

class BumpSpotStripeTriangleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (uint8_t& t : b.noise->texels) t = 7;  // flat noise: no displacement
    b.ClearBuffers(kUntouched, kDepthReset);
  }
  Bench b;
};

void DrawSquare(Bench& b, int16_t depth, int16_t u, int16_t v, int16_t mx, int16_t my) {
  spot_model::DrawSquare([&](const Vertex tri[3]) { Draw(tri, b); }, depth, u, v, mx, my);
}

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
    FillImage(*b.spotMap, c.light);
    FillImage(*b.stripes, c.stripe);
    DrawSquare(b, 700, 200, 250, 255, 255);
    EXPECT_EQ(b.Pixel(120, 120), c.expected);
    EXPECT_EQ(b.Depth(120, 120), 700 * 256);
  }
}

TEST_F(BumpSpotStripeTriangleTest, OffTheMapIsBlackInAllFourBytesWithDepthStored) {
  FillImage(*b.spotMap, 0xFFFFFFFFu);
  FillImage(*b.stripes, 0xFFFFFFFFu);
  // Noise around texel (30, 40) slopes by -1 across: map column 0 - 1 = -1.
  b.noise->texels[30 * 512 + 39] = 0;
  b.noise->texels[30 * 512 + 41] = 1;
  DrawSquare(b, 600, 40, 30, 0, 100);
  EXPECT_EQ(b.Pixel(120, 120), 0u);
  EXPECT_EQ(b.Depth(120, 120), 600 * 256);
  // A negative map position is black too, whatever the slope adds.
  SetUp();
  b.noise->texels[30 * 512 + 39] = 9;
  b.noise->texels[30 * 512 + 41] = 0;
  DrawSquare(b, 600, 40, 30, 100, -1);
  EXPECT_EQ(b.Pixel(120, 120), 0u);
  EXPECT_EQ(b.Depth(120, 120), 600 * 256);
  // Where the slope keeps it on the map the light shows through the stripe.
  DrawSquare(b, 599, 40, 30, 0, 100);
  EXPECT_EQ(b.Pixel(120, 120), 0xFEFEFEFEu);
}

TEST_F(BumpSpotStripeTriangleTest, EveryEdgeValueStepsBy255Over256) {
  // dx = 256 over 128 rows: 510 per row, so the edge has moved 255 pixels
  // after 128 rows, not 256.
  EXPECT_EQ(QuotientScaledSlope(256, 128), 510);
  EXPECT_EQ(128 * QuotientScaledSlope(256, 128), 255 * 256);
  FillImage(*b.spotMap, 0xFFFFFFFFu);
  FillImage(*b.stripes, 0xFFFFFFFFu);
  // Long edge from (0, 0) to (256, 128), short edge straight down column 0:
  // row 127 ends before column (127 x 510) >> 8 = 253 (254 with the
  // truncating rule of the other fillers).
  const Vertex tri[3] = {{0, 0, 100, 0, 0, 9, 9}, {0, 128, 100, 0, 0, 9, 9}, {256, 128, 100, 0, 0, 9, 9}};
  Draw(tri, b);
  EXPECT_EQ(b.Pixel(252, 127), 0xFEFEFEFEu);
  EXPECT_EQ(b.Pixel(253, 127), kUntouched);
  EXPECT_EQ(b.Pixel(0, 128), kUntouched);

  // Depth steps the same way, and its span increment is rounded: depth
  // 0 -> 100 over dy = 128 is round(100 x 255 / 128) = 199 per row (200
  // with truncation), so row 100 starts at depth 19900.
  SetUp();
  const Vertex deep[3] = {{0, 0, 0, 0, 0, 9, 9}, {100, 128, 0, 0, 0, 9, 9}, {0, 128, 100, 0, 0, 9, 9}};
  Draw(deep, b);
  EXPECT_EQ(b.Depth(0, 100), 100 * 199);
  // Depth across a span is rounded as well: 0 -> 2 (in 24.8) over 3 pixels
  // is 0.67 -> 1 per pixel, so the third pixel holds 2 (truncation gives 0).
  SetUp();
  const SpotEnd f{{100 * 256, 0, 0, 0, 9 * 256, 9 * 256}}, g{{103 * 256, 2, 0, 0, 9 * 256, 9 * 256}};
  DrawBumpSpotStripeSpan(11, f, g, *b.noise, *b.spotMap, *b.stripes, *b.color, *b.depth);
  EXPECT_EQ(b.Depth(102, 11), 2);
}

TEST_F(BumpSpotStripeTriangleTest, RejectsHalvesAndEqualDepth) {
  FillImage(*b.spotMap, 0xFFFFFFFFu);
  FillImage(*b.stripes, 0xFFFFFFFFu);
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
  const Vertex flatTop[3] = {{10, 5, 50, 0, 0, 9, 9}, {20, 5, 50, 0, 0, 9, 9}, {15, 9, 50, 0, 0, 9, 9}};
  Draw(flatTop, b);
  EXPECT_EQ(b.Pixel(19, 5), 0xFEFEFEFEu);
  EXPECT_EQ(b.Pixel(20, 5), kUntouched);
  for (int x = 0; x < 800; ++x) EXPECT_EQ(b.Pixel(x, 9), kUntouched);

  // Equal depth keeps the first pixel; a nearer one replaces it.
  SetUp();
  FillImage(*b.spotMap, 0xFFFFFFFFu);
  FillImage(*b.stripes, 0xFFFFFFFFu);
  DrawSquare(b, 300, 0, 0, 9, 9);
  FillImage(*b.stripes, 0x80808080u);
  DrawSquare(b, 300, 0, 0, 9, 9);
  EXPECT_EQ(b.Pixel(110, 110), 0xFEFEFEFEu);
  DrawSquare(b, 299, 0, 0, 9, 9);
  EXPECT_EQ(b.Pixel(110, 110), 0x7F7F7F7Fu);
}

TEST_F(BumpSpotStripeTriangleTest, SpanFormsGiveTheRuleOnRandomSpans) {
  std::mt19937 rng(23);
  for (int noiseRange : {3, 255}) {
    b.RandomImages(rng, noiseRange);
    b.RandomBuffers(rng);
    std::vector<SpotSpan> spans = spot_model::SpansAtTheBufferEnd(rng);
    for (int i = 0; i < 4000; ++i) spans.push_back(spot_model::RandomSpan(rng, i % 4 == 0));
    ASSERT_TRUE(spot_model::FormsAgree(
        kMode, spans, b,
        [&](const SpotSpan& t) {
          FillBumpSpotStripeSpanScalar(t, *b.noise, *b.spotMap, *b.stripes, *b.color, *b.depth);
        },
        [&](const SpotSpan& t) {
          FillBumpSpotStripeSpanSse41(t, *b.noise, *b.spotMap, *b.stripes, *b.color, *b.depth);
        },
        [&](const SpotSpan& t) {
          FillBumpSpotStripeSpanAvx2(t, *b.noise, *b.spotMap, *b.stripes, *b.color, *b.depth);
        }))
        << "noise range " << noiseRange;
  }
}

TEST_F(BumpSpotStripeTriangleTest, SpansAndTrianglesGiveTheRuleOnRandomInput) {
  std::mt19937 rng(29);
  b.RandomImages(rng, 6);
  b.RandomBuffers(rng);
  ASSERT_TRUE(spot_model::SpansAndTrianglesAgree(
      kMode, rng, b,
      [&](int32_t row, const SpotEnd& a, const SpotEnd& e) {
        DrawBumpSpotStripeSpan(row, a, e, *b.noise, *b.spotMap, *b.stripes, *b.color, *b.depth);
      },
      [&](const Vertex tri[3], simd::SpanForm form) { Draw(tri, b, form); }));
}
