#include "render/bump_spot_span.h"
#include "render/bump_spot_triangle.h"

#include <gtest/gtest.h>

#include <cmath>

#include "filler_adapters.h"

using filler_model::DrawSquare;
using filler_model::FillImage;
using filler_model::Screen;
using filler_model::SpotCorner;
using Filler = filler_model::SpotFiller<filler_model::SpotMode::kBumpSpot>;

namespace {

// A light map whose every texel names its own position, so a pixel shows
// which texel it was read from.
void NameTexels(Image32& image) {
  for (uint32_t i = 0; i < kMapTexels; ++i) image.texels[i] = 0x5A000000u | i;
}
uint32_t Named(int row, int column) { return 0x5A000000u | static_cast<uint32_t>(row * 512 + column); }

class BumpSpotTriangleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NameTexels(*images.light);
    for (uint8_t& t : images.noise->texels) t = 7;  // flat noise: no displacement
    screen.Fill(0x12345678u, kDepthReset);
  }
  uint8_t& NoiseAt(int row, int column) { return images.noise->texels[row * 512 + column]; }
  filler_model::Images images;
  Screen screen;
  Filler filler{{}, &images};
};

}  // namespace

TEST_F(BumpSpotTriangleTest, TexelFollowsTheNoiseSlopeAndTheRingOfNoiseBytes) {
  const auto at = [](int texel, int fraction) { return texel * 256 + fraction; };
  // Flat noise: the light texel at (my >> 8, mx >> 8), fractions dropped.
  EXPECT_EQ(BumpSpotTexel(at(100, 17), at(200, 255), at(300, 128), at(42, 0), *images.noise, *images.light),
            Named(42, 300));

  struct Case {
    const char* what;
    int row, column;                           // noise centre
    int leftRow, leftCol, rightRow, rightCol;  // where its horizontal neighbours live
    int upRow, upCol, downRow, downCol;        // and its vertical ones
  };
  const Case cases[] = {
      {"inside", 10, 20, 10, 19, 10, 21, 9, 20, 11, 20},
      {"column 0 takes its left neighbour from the end of the row above", 10, 0, 9, 511, 10, 1, 9, 0, 11, 0},
      {"column 511 takes its right neighbour from the start of the next row", 10, 511, 10, 510, 11, 0, 9, 511, 11, 511},
      {"row 0 takes its upper neighbour from row 511", 0, 7, 0, 6, 0, 8, 511, 7, 1, 7},
      {"row 511 takes its lower neighbour from row 0", 511, 7, 511, 6, 511, 8, 510, 7, 0, 7},
      {"the last texel's right neighbour is the first byte", 511, 511, 511, 510, 0, 0, 510, 511, 0, 511},
      {"the first texel's left neighbour is the last byte", 0, 0, 511, 511, 0, 1, 511, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    NoiseAt(c.leftRow, c.leftCol) = 50;
    NoiseAt(c.rightRow, c.rightCol) = 20;  // gx = 30
    NoiseAt(c.upRow, c.upCol) = 3;
    NoiseAt(c.downRow, c.downCol) = 12;  // gy = -9
    EXPECT_EQ(BumpSpotTexel(at(c.column, 99), at(c.row, 1), at(200, 5), at(100, 200), *images.noise, *images.light),
              Named(100 - 9, 200 + 30));
  }
}

TEST_F(BumpSpotTriangleTest, DisplacedPositionOffTheMapOrNegativeMapPositionIsBlack) {
  const int32_t u = 40 * 256, v = 30 * 256;
  struct Case {
    int left, right, up, down;  // noise bytes around (30, 40)
    int32_t mx, my;
    uint32_t expected;
  };
  const Case cases[] = {
      {0, 1, 7, 7, 0 * 256, 9 * 256, 0},                // column -1
      {1, 0, 7, 7, 511 * 256 + 255, 9 * 256, 0},        // column 512
      {7, 7, 0, 1, 9 * 256, 0 * 256 + 128, 0},          // row -1
      {7, 7, 1, 0, 9 * 256, 511 * 256, 0},              // row 512
      {0, 1, 7, 7, 1 * 256, 9 * 256, Named(9, 0)},      // column 0 is on the map
      {1, 0, 0, 1, 510 * 256, 1 * 256, Named(0, 511)},  // and so are column 511 and row 0
      {7, 7, 1, 0, 9 * 256, 510 * 256, Named(511, 9)},  // and row 511
      // A negative map position is black even where the slope would bring it back.
      {9, 0, 7, 7, -1, 9 * 256, 0},
      {7, 7, 9, 0, 9 * 256, -256, 0},
  };
  for (const Case& c : cases) {
    NoiseAt(30, 39) = static_cast<uint8_t>(c.left);
    NoiseAt(30, 41) = static_cast<uint8_t>(c.right);
    NoiseAt(29, 40) = static_cast<uint8_t>(c.up);
    NoiseAt(31, 40) = static_cast<uint8_t>(c.down);
    EXPECT_EQ(BumpSpotTexel(u, v, c.mx, c.my, *images.noise, *images.light), c.expected) << c.mx << ", " << c.my;
  }

  // In a triangle the black pixels still store their depth.
  NoiseAt(30, 39) = 0;
  NoiseAt(30, 41) = 1;
  NoiseAt(29, 40) = NoiseAt(31, 40) = 7;
  const SpotCorner tri[3] = {{10, 10, 500, 40, 30, 0, 9}, {60, 10, 500, 40, 30, 0, 9}, {10, 40, 500, 40, 30, 0, 9}};
  filler.Draw(tri, screen);
  EXPECT_EQ(screen.Pixel(20, 20), 0u);
  EXPECT_EQ(screen.Depth(20, 20), 500 * 256);
  EXPECT_EQ(screen.Pixel(10, 10), 0u);
  EXPECT_EQ(screen.Pixel(9, 10), 0x12345678u);
}

TEST_F(BumpSpotTriangleTest, TextureValuesStepBy255Over256AlongEdgesButXAndDepthDoNot) {
  // du = 256 over dy = 128: 510 per row, 255 texels over the edge, not 256.
  EXPECT_EQ(ReciprocalScaledSlope(256, 128), 510);
  EXPECT_EQ(128 * ReciprocalScaledSlope(256, 128), 255 * 256);
  EXPECT_EQ(ReciprocalScaledSlope(-256, 128), -510);

  // Long edge straight down column 0 with mx running 0 -> 256 over 128 rows;
  // flat noise, so column 0 of row y shows light column (y x 510) >> 8.
  const SpotCorner tri[3] = {{0, 0, 100, 0, 0, 0, 0}, {100, 128, 100, 0, 0, 0, 0}, {0, 128, 100, 0, 0, 256, 0}};
  filler.Draw(tri, screen);
  // (Rows 0 and 1 are narrower than a column and stay empty.)
  for (int y : {2, 3, 64, 126}) EXPECT_EQ(screen.Pixel(0, y), Named(0, (y * 510) >> 8)) << y;
  EXPECT_EQ(screen.Pixel(0, 127), Named(0, 253));
  // x steps by the truncating rule: 100 x 256 / 128 = 200 per row, so row
  // 127 ends before column floor(127 x 200 / 256) = 99.
  EXPECT_NE(screen.Pixel(98, 127), 0x12345678u);
  EXPECT_EQ(screen.Pixel(99, 127), 0x12345678u);
  EXPECT_EQ(screen.Pixel(0, 128), 0x12345678u);  // the bottom row is never drawn
}

TEST(SpotIncrementTest, RoundedIncrementsTieToEvenAndGiveIntMinOutOfRange) {
  // Per-pixel increments: the wrapped difference as a float over the width.
  EXPECT_EQ(RoundedSpanSlope(0, 5, 2), 2);      // 2.5 -> 2
  EXPECT_EQ(RoundedSpanSlope(0, 7, 2), 4);      // 3.5 -> 4
  EXPECT_EQ(RoundedSpanSlope(0, -5, 2), -2);    // -2.5 -> -2
  EXPECT_EQ(RoundedSpanSlope(0, 767, 3), 256);  // 255.67 -> 256
  EXPECT_EQ(RoundedSpanSlope(9, 5, 0), 0);      // a zero 16-bit width
  // The difference wraps in 32 bits: INT32_MAX - (-1) is INT32_MIN.
  EXPECT_EQ(RoundedSpanSlope(-1, INT32_MAX, 1), INT32_MIN);
  EXPECT_EQ(RoundedSpanSlope(0, INT32_MIN, -1), INT32_MIN);  // 2^31: out of range
  EXPECT_EQ(RoundFloatToInt32(std::nanf("")), INT32_MIN);
  EXPECT_EQ(RoundFloatToInt32(-2147483648.0f), INT32_MIN);  // in range, and the same value
  EXPECT_EQ(RoundFloatToInt32(2147483520.0f), 2147483520);
  EXPECT_EQ(RoundFloatToInt32(-2147483904.0f), INT32_MIN);
  // Edge increments: mode 3 multiplies by the single-precision reciprocal of
  // dy / 255, mode 7 divides by dy / 255. For 129 over 2 rows the true value
  // is the tie 16447.5: the division rounds it to even, the reciprocal
  // (slightly below 127.5) to 16447.
  EXPECT_EQ(ReciprocalScaledSlope(129, 2), 16447);
  EXPECT_EQ(QuotientScaledSlope(129, 2), 16448);
  EXPECT_EQ(ReciprocalScaledSlope(-129, 2), -16447);
  EXPECT_EQ(ReciprocalScaledSlope(1, 1), 255);
  // Single precision misses 32767 x 255 = 8355585 by one (255 as 1 / (1 / 255)
  // is 254.999985).
  EXPECT_EQ(ReciprocalScaledSlope(32767, 1), 8355584);
  EXPECT_EQ(ReciprocalScaledSlope(-32768, -1), 32768 * 255);
}

TEST_F(BumpSpotTriangleTest, RejectedAndDegenerateTrianglesDrawNothing) {
  const SpotCorner cases[][3] = {
      {{-1, 10, 0, 0, 0, 0, 0}, {-50, 40, 0, 0, 0, 0, 0}, {-3, 90, 0, 0, 0, 0, 0}},    // all x < 0
      {{10, -1, 0, 0, 0, 0, 0}, {50, -40, 0, 0, 0, 0, 0}, {30, -90, 0, 0, 0, 0, 0}},   // all y < 0
      {{10, 450, 0, 0, 0, 0, 0}, {50, 470, 0, 0, 0, 0, 0}, {30, 900, 0, 0, 0, 0, 0}},  // below the screen
      {{800, 10, 0, 0, 0, 0, 0}, {850, 40, 0, 0, 0, 0, 0}, {900, 90, 0, 0, 0, 0, 0}},  // right of it
      {{10, 20, 0, 0, 0, 0, 0}, {200, 20, 0, 0, 0, 0, 0}, {400, 20, 0, 0, 0, 0, 0}},   // one row
  };
  for (const auto& tri : cases) {
    filler.Draw(tri, screen);
    EXPECT_EQ(screen.Changed(0x12345678u, kDepthReset), 0);
  }
}

TEST_F(BumpSpotTriangleTest, HalvesRowsAndEqualDepth) {
  // Flat top: only the lower half, its short edge starting exactly at vertex 1.
  const SpotCorner flatTop[3] = {{10, 5, 50, 0, 0, 100, 100}, {20, 5, 50, 0, 0, 100, 100}, {15, 9, 50, 0, 0, 100, 100}};
  filler.Draw(flatTop, screen);
  for (int x = 10; x < 20; ++x) EXPECT_EQ(screen.Pixel(x, 5), Named(100, 100)) << x;
  EXPECT_EQ(screen.Pixel(20, 5), 0x12345678u);
  for (int x = 0; x < 800; ++x) EXPECT_EQ(screen.Pixel(x, 9), 0x12345678u);
  // Rows 5 to 8: columns 10-19, 11-17, 12-16, 13-15 (edges at 1.25 columns per row).
  EXPECT_EQ(screen.Changed(0x12345678u, kDepthReset), 10 + 7 + 5 + 3);

  // Flat bottom: only the upper half, bottom row not drawn.
  SetUp();
  const SpotCorner flatBottom[3] = {{10, 5, 50, 0, 0, 1, 1}, {0, 9, 50, 0, 0, 1, 1}, {20, 9, 50, 0, 0, 1, 1}};
  filler.Draw(flatBottom, screen);
  for (int x = 0; x < 800; ++x) EXPECT_EQ(screen.Pixel(x, 9), 0x12345678u);
  EXPECT_EQ(screen.Pixel(10, 5), 0x12345678u);  // row 5 is a span of zero width
  EXPECT_EQ(screen.Pixel(10, 8), Named(1, 1));

  // The same depth again keeps what is there; a nearer one replaces it.
  SetUp();
  const SpotCorner tri[3] = {
      {100, 100, 300, 0, 0, 50, 60}, {200, 100, 300, 0, 0, 50, 60}, {100, 200, 300, 0, 0, 50, 60}};
  filler.Draw(tri, screen);
  SpotCorner moved[3] = {tri[0], tri[1], tri[2]};
  for (SpotCorner& p : moved) p.mx = 70;
  filler.Draw(moved, screen);
  EXPECT_EQ(screen.Pixel(120, 120), Named(60, 50));
  for (SpotCorner& p : moved) p.depth = 299;
  filler.Draw(moved, screen);
  EXPECT_EQ(screen.Pixel(120, 120), Named(60, 70));
  EXPECT_EQ(screen.Depth(120, 120), 299 * 256);
}

TEST_F(BumpSpotTriangleTest, SpanLeftOfTheScreenStartsAtTheAdvancedValues) {
  // Ends at columns -3 and 2, mx 0 -> 50 texels: 10 texels per pixel.
  SpotEnd a{{-3 * 256, 500 * 256, 0, 0, 0, 0}}, e{{2 * 256, 500 * 256, 0, 0, 50 * 256, 0}};
  filler_model::DrawRuleSpan(BumpSpotRule{{}, {}, *images.noise, *images.light}, 10, e, a, *screen.color,
                             *screen.depth);
  EXPECT_EQ(screen.Pixel(0, 10), Named(0, 30));
  EXPECT_EQ(screen.Pixel(1, 10), Named(0, 40));
  EXPECT_EQ(screen.Changed(0x12345678u, kDepthReset), 2);
  // Increments are rounded, not truncated: 1 texel over 3 pixels is 85.33 -> 85,
  // 2 texels over 3 pixels 170.67 -> 171 (truncation would give 170).
  SpotEnd c{{100 * 256, 0, 0, 0, 0, 0}}, d{{103 * 256, 0, 0, 0, 2 * 256, 0}};
  filler_model::DrawRuleSpan(BumpSpotRule{{}, {}, *images.noise, *images.light}, 11, c, d, *screen.color,
                             *screen.depth);
  EXPECT_EQ(screen.Pixel(102, 11), Named(0, (2 * 171) >> 8));
  SpotEnd f{{100 * 256, 0, 0, 0, 0, 0}}, g{{103 * 256, 0, 0, 0, 3 * 256 - 1, 0}};
  filler_model::DrawRuleSpan(BumpSpotRule{{}, {}, *images.noise, *images.light}, 12, f, g, *screen.color,
                             *screen.depth);
  EXPECT_EQ(screen.Pixel(102, 12), Named(0, 2));  // 767 / 3 = 255.67 -> 256 per pixel
}

// Small noise keeps most displaced positions on the map; any noise sends
// many of them off it.
TEST_F(BumpSpotTriangleTest, EveryFormMatchesTheModel) {
  std::mt19937 rng(3);
  for (int noiseRange : {3, 6, 255}) {
    images.Randomize(rng, noiseRange);
    EXPECT_TRUE(filler_model::SpotFillerAgrees(filler, 10 * noiseRange)) << "noise range " << noiseRange;
  }
}

TEST_F(BumpSpotTriangleTest, SpanFormsAgreeWhereTheNoiseReadsWrap) {
  // Rows 0, 1, 510 and 511 of the noise, swept across their last and first
  // columns a quarter texel per pixel: the centres whose neighbours lie past
  // the last byte or before the first. Every pixel passes.
  std::mt19937 rng(4);
  images.Randomize(rng, 4);
  std::vector<filler_model::Span> spans;
  for (int noiseRow : {0, 1, 510, 511})
    for (int startColumn : {495, 500, 505})
      for (int count = 1; count <= 80; count += 7) {
        filler_model::Span s{};
        s.row = 200;
        s.left = 300;
        s.count = count;
        s.value[0] = s.left;
        s.step[0] = 1;
        s.value[kSpotDepth] = -40000 * 256;
        s.value[kSpotU] = startColumn * 256;
        s.step[kSpotU] = 64;
        s.value[kSpotV] = noiseRow * 256 + 100;
        s.value[kSpotMx] = 250 * 256;
        s.value[kSpotMy] = 250 * 256;
        s.step[kSpotMy] = 3;
        spans.push_back(s);
      }
  EXPECT_EQ(filler_model::CompareSpanFormsOn(
                filler, 5, static_cast<int>(spans.size()), [&spans](std::mt19937&, int round) { return spans[round]; },
                false),
            "");
}
