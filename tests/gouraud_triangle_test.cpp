#include <gtest/gtest.h>

#include <random>

#include "filler_adapters.h"
#include "render/gouraud_span.h"
#include "render/gouraud_triangle.h"

namespace {

using filler_model::Gouraud;
using filler_model::Screen;
using filler_model::SpanForm;
using filler_model::Vertex;

constexpr int32_t kRow = 9;

int32_t At(int32_t x) { return kRow * kScreenWidth + x; }
uint32_t Blue(uint32_t pixel) { return pixel & 0xFF; }

struct GouraudSpanTest : ::testing::Test {
  Screen buffers;
  void SetUp() override { buffers.Reset(); }
  // Ends at columns `from` and `to` with whole blue values and depths; green and red 0.
  void Draw(int32_t from, int32_t blueFrom, int32_t to, int32_t blueTo, int32_t zFrom = 100 << 8,
            int32_t zTo = 100 << 8) {
    filler_model::DrawRuleSpan(GouraudRule{}, kRow, {{from * 256, zFrom, blueFrom * 256, 0, 0}},
                               {{to * 256, zTo, blueTo * 256, 0, 0}}, *buffers.color, *buffers.depth);
  }
};

TEST_F(GouraudSpanTest, ThreePixelSpanStopsAtItsRightEnd) {
  Draw(50, 10, 53, 40, 100 << 8, 130 << 8);
  for (int32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(buffers.color->pixels[At(50 + k)], 0xFF000000u | uint32_t(10 + 10 * k)) << k;
    EXPECT_EQ(buffers.depth->cells[At(50 + k)], (100 + 10 * k) << 8) << k;
  }
  EXPECT_EQ(buffers.color->pixels[At(53)], 0u);
}

TEST_F(GouraudSpanTest, LeftClipDropsTheFractionOfTheColourAdvance) {
  // From column -1 (10) to 3 (20): slope 2.5 per pixel, the clipped start is 12.
  Draw(-1, 10, 3, 20);
  EXPECT_EQ(Blue(buffers.color->pixels[At(0)]), 12u);
  EXPECT_EQ(Blue(buffers.color->pixels[At(1)]), 14u);
  EXPECT_EQ(Blue(buffers.color->pixels[At(2)]), 17u);
  // The same span wholly on the screen.
  SetUp();
  Draw(10, 10, 14, 20);
  EXPECT_EQ(Blue(buffers.color->pixels[At(11)]), 12u);
  EXPECT_EQ(Blue(buffers.color->pixels[At(12)]), 15u);
  EXPECT_EQ(Blue(buffers.color->pixels[At(13)]), 17u);
}

TEST_F(GouraudSpanTest, ChannelsOutsideTheByteClampInsteadOfWrapping) {
  // From -1 (1) to 3 (0): the clip floors the start to 0 and the channel then
  // runs below 0, which gives 0, not 255.
  Draw(-1, 1, 3, 0);
  for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(Blue(buffers.color->pixels[At(x)]), 0u) << x;
  // Wrapped values of 256 and more saturate to 255, grouped or not.
  SetUp();
  filler_model::DrawRuleSpan(GouraudRule{}, kRow, {{100 * 256, 0, 300 * 256, -5 * 256, 255 * 256}},
                             {{109 * 256, 0, 400 * 256, -9 * 256, 256 * 256}}, *buffers.color, *buffers.depth);
  for (int32_t x = 100; x < 109; ++x) EXPECT_EQ(buffers.color->pixels[At(x)], 0xFFFF00FFu) << x;
}

TEST_F(GouraudSpanTest, LastPixelsOfTheLastRow) {
  for (int32_t from : {780, 790, 793, 797}) {
    filler_model::DrawRuleSpan(GouraudRule{}, kScreenHeight - 1, {{from * 256, 7 << 8, 0, 0, 0}},
                               {{805 * 256, 7 << 8, 0, 0, 99 * 256}}, *buffers.color, *buffers.depth);
    EXPECT_EQ(buffers.depth->cells[kScreenPixels - 1], 7 << 8) << from;
    EXPECT_EQ(buffers.color->pixels[kScreenPixels - 1 - (799 - from)], 0xFF000000u) << from;
    EXPECT_NE(buffers.color->pixels[kScreenPixels - 1], 0u) << from;
    SetUp();
  }
}

TEST_F(GouraudSpanTest, GroupWritesOnlyPassingLanes) {
  for (int32_t k = 0; k < 4; ++k) buffers.depth->cells[At(200 + k)] = k == 0 ? 200 << 8 : 50 << 8;
  Draw(200, 40, 204, 40);
  EXPECT_EQ(buffers.color->pixels[At(200)], 0xFF000028u);
  EXPECT_EQ(buffers.depth->cells[At(200)], 100 << 8);
  for (int32_t k = 1; k < 4; ++k) {
    EXPECT_EQ(buffers.color->pixels[At(200 + k)], 0u);
    EXPECT_EQ(buffers.depth->cells[At(200 + k)], 50 << 8);
  }
}

TEST(GouraudTriangleTest, EdgeColourIsHandedOverAsAWholeNumber) {
  // The long edge goes from blue 0 to 255 over two rows: row 1 starts at 127.
  Screen b;
  b.Reset();
  const ScreenVertex v[3] = {{0, 0, 10}, {20, 2, 10}, {0, 2, 10}};
  const ShadeColor shade[3] = {{0, 0, 0}, {0, 0, 0}, {255, 0, 0}};
  DrawGouraudTriangle(v, shade, *b.color, *b.depth);
  EXPECT_EQ(b.color->pixels[kScreenWidth], 0xFF00007Fu);
  EXPECT_EQ(b.depth->cells[kScreenWidth], 10 << 8);
}

TEST(GouraudTriangleTest, OneColourEverywhereAndEveryDepthBeatsTheReset) {
  Screen b;
  b.Reset();
  const ScreenVertex v[3] = {{-50, -30, 32767}, {700, 100, 9000}, {100, 480, 6000}};
  const ShadeColor shade[3] = {{12, 34, 56}, {12, 34, 56}, {12, 34, 56}};
  DrawGouraudTriangle(v, shade, *b.color, *b.depth);
  int drawn = 0;
  for (uint32_t p : b.color->pixels) {
    if (p == 0) continue;
    ++drawn;
    ASSERT_EQ(p, 0xFF38220Cu);  // red 56, green 34, blue 12
  }
  EXPECT_GT(drawn, 100000);
}

// Every pixel loop on random clipped spans, the span setup on random ends
// with ordinary and with arbitrary (wrapped) channel values, and whole
// triangles over the whole 16-bit range of coordinates, each against the
// model.
TEST(GouraudTriangleTest, EveryFormMatchesTheModel) {
  const Gouraud gouraud;
  EXPECT_EQ(filler_model::CompareSpanForms(gouraud, 3, 20000), "");
  const filler_model::Outcome spans = filler_model::CompareSpans(gouraud, 4, 20000);
  EXPECT_EQ(spans.difference, "");
  EXPECT_GT(spans.drawn, 100000);
  const filler_model::Outcome triangles =
      filler_model::CompareTriangles(gouraud, 5, 3000, 0, 3000 << 8, [](std::mt19937& rng, bool) {
        std::uniform_int_distribution<int32_t> any(INT16_MIN, INT16_MAX), x(-100, 900), y(-100, 550), z(0, 3000),
            channel(0, 255);
        const bool far = rng() % 4 == 0;  // per corner
        return Vertex{int16_t(far ? any(rng) : y(rng)),
                      {int16_t(far ? any(rng) : x(rng)), int16_t(far ? any(rng) : z(rng)), int16_t(channel(rng)),
                       int16_t(channel(rng)), int16_t(channel(rng))}};
      });
  EXPECT_EQ(triangles.difference, "");
  EXPECT_GT(triangles.drawn, 100000);
}

}  // namespace
