#include <gtest/gtest.h>

#include <random>

#include "filler_adapters.h"
#include "render/flat_span.h"
#include "render/flat_triangle.h"

namespace {

using filler_model::Flat;
using filler_model::Screen;
using filler_model::SpanForm;
using filler_model::Vertex;

constexpr int32_t kRow = 7;

int32_t At(int32_t x) { return kRow * kScreenWidth + x; }

// A span on row kRow from column `from` to `to` (exclusive) with depth z at
// `from` and `d` more per column, over a far depth buffer.
struct FlatSpanTest : ::testing::Test {
  Screen screen;
  void SetUp() override { screen.Reset(); }
  void Draw(int32_t from, int32_t to, int32_t z, int32_t d, uint32_t colour) {
    const int32_t zTo = WrapAdd32(z, WrapMul32(d, to - from));
    filler_model::DrawRuleSpan(FlatRule{{}, colour | 0xFF000000u}, kRow, {{from * 256, z}}, {{to * 256, zTo}},
                               *screen.color, *screen.depth);
  }
};

TEST_F(FlatSpanTest, ShortSpansAndTailsContinueTheDepthSequence) {
  for (int32_t count : {1, 2, 3, 7}) {
    SetUp();
    Draw(100, 100 + count, 1000 << 16, 3 << 16, 0x00AABBCC);
    for (int32_t k = 0; k < count; ++k) {
      EXPECT_EQ(screen.depth->cells[At(100 + k)], (1000 + 3 * k) << 16) << count << " " << k;
      EXPECT_EQ(screen.color->pixels[At(100 + k)], 0xFFAABBCCu);
    }
    EXPECT_EQ(screen.depth->cells[At(100 + count)], kDepthReset);
    EXPECT_EQ(screen.color->pixels[At(99)], 0u);
  }
}

TEST_F(FlatSpanTest, GroupWritesOnlyItsPassingPixels) {
  // Only the second and fourth pixel of the group are nearer than what is stored.
  for (int32_t k = 0; k < 4; ++k) screen.depth->cells[At(200 + k)] = (k % 2 == 1 ? 2000 : 10) << 16;
  Draw(200, 204, 100 << 16, 1 << 16, 0x00123456);
  EXPECT_EQ(screen.color->pixels[At(200)], 0u);
  EXPECT_EQ(screen.color->pixels[At(201)], 0xFF123456u);
  EXPECT_EQ(screen.color->pixels[At(202)], 0u);
  EXPECT_EQ(screen.color->pixels[At(203)], 0xFF123456u);
  EXPECT_EQ(screen.depth->cells[At(200)], 10 << 16);
  EXPECT_EQ(screen.depth->cells[At(201)], 101 << 16);
  EXPECT_EQ(screen.depth->cells[At(203)], 103 << 16);
}

TEST_F(FlatSpanTest, EqualDepthFailsAndDepth5000NeverBeatsTheReset) {
  screen.depth->cells[At(50)] = 1000 << 16;
  Draw(50, 51, 1000 << 16, 0, 0x00FFFFFF);
  EXPECT_EQ(screen.color->pixels[At(50)], 0u);
  // Depths 4998, 4999, 5000, 5001 against the reset 5000.0 in 16.16.
  Draw(60, 64, 4998 << 16, 1 << 16, 0x00FFFFFF);
  EXPECT_NE(screen.color->pixels[At(60)], 0u);
  EXPECT_NE(screen.color->pixels[At(61)], 0u);
  EXPECT_EQ(screen.color->pixels[At(62)], 0u);
  EXPECT_EQ(screen.color->pixels[At(63)], 0u);
}

TEST_F(FlatSpanTest, ClipsToTheScreen) {
  // Ends at -3 and 2: columns 0 and 1 take the unclipped span's values there.
  Draw(-3, 2, 0, 1 << 16, 0x00000001);
  EXPECT_EQ(screen.depth->cells[At(0)], 3 << 16);
  EXPECT_EQ(screen.depth->cells[At(1)], 4 << 16);
  EXPECT_EQ(screen.depth->cells[At(2)], kDepthReset);
  Draw(795, 900, 0, 1, 0x00000001);
  EXPECT_EQ(screen.depth->cells[At(799)], 4);
  EXPECT_EQ(screen.depth->cells[At(800)], kDepthReset);  // first pixel of the next row
  // The last pixels of the last row: a group there may not reach past the buffer.
  for (int32_t from : {780, 790, 793, 797}) {
    filler_model::DrawRuleSpan(FlatRule{{}, 0x00000002 | 0xFF000000u}, kScreenHeight - 1, {{from * 256, 7 << 16}},
                               {{805 * 256, 7 << 16}}, *screen.color, *screen.depth);
    EXPECT_EQ(screen.depth->cells[kScreenPixels - 1], 7 << 16);
    EXPECT_EQ(screen.color->pixels[kScreenPixels - 1], 0xFF000002u);
    EXPECT_EQ(screen.color->pixels[kScreenPixels - 1 - (799 - from)], 0xFF000002u);
    SetUp();
  }
}

TEST(FlatTriangleTest, FlatBottomLeavesItsLastRowAndForcesTheFourthByte) {
  Screen screen;
  screen.Reset();
  const ScreenVertex v[3] = {{10, 10, 100}, {0, 20, 100}, {40, 20, 100}};
  DrawFlatTriangle(v, 0x00336699, *screen.color, *screen.depth);
  EXPECT_EQ(screen.Pixel(20, 19), 0xFF336699u);
  EXPECT_EQ(screen.Depth(20, 19), 100 << 16);
  EXPECT_EQ(screen.Pixel(20, 20), 0u);
}

// Every pixel loop on random clipped spans, the span setup on random ends
// (clipped or not, long end left or right), and whole triangles around the
// screen and over the whole 16-bit range, each against the model.
TEST(FlatTriangleTest, EveryFormMatchesTheModel) {
  for (uint32_t colour : {0x00123456u, 0xFF000000u}) {
    const Flat flat{{}, colour};
    EXPECT_EQ(filler_model::CompareSpanForms(flat, 1, 20000), "") << std::hex << colour;
    const filler_model::Outcome spans = filler_model::CompareSpans(flat, 2, 20000);
    EXPECT_EQ(spans.difference, "") << std::hex << colour;
    EXPECT_GT(spans.drawn, 100000);
  }
  const Flat flat{{}, 0x00ABCDEF};
  const filler_model::Outcome triangles =
      filler_model::CompareTriangles(flat, 3, 3000, 0, 3000 << 16, [](std::mt19937& rng, bool) {
        std::uniform_int_distribution<int32_t> any(INT16_MIN, INT16_MAX), x(-100, 900), y(-100, 550), z(0, 3000);
        const bool far = rng() % 4 == 0;  // per corner
        return Vertex{int16_t(far ? any(rng) : y(rng)),
                      {int16_t(far ? any(rng) : x(rng)), int16_t(far ? any(rng) : z(rng))}};
      });
  EXPECT_EQ(triangles.difference, "");
  EXPECT_GT(triangles.drawn, 100000);
}

}  // namespace
