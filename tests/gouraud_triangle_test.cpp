#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "render/gouraud_span.h"
#include "render/gouraud_triangle.h"
#include "render/cpu_features.h"
#include "span_model.h"

namespace {

using span_model::Buffers;
using span_model::End;

constexpr int32_t kRow = 9;

int32_t At(int32_t x) { return kRow * kScreenWidth + x; }
uint32_t Blue(uint32_t pixel) { return pixel & 0xFF; }

struct GouraudSpanTest : ::testing::Test {
  Buffers buffers;
  void SetUp() override { buffers.Clear(); }
  // Ends at columns `from` and `to` with whole blue values and depths; green and red 0.
  void Draw(int32_t from, int32_t blueFrom, int32_t to, int32_t blueTo, int32_t zFrom = 100 << 8,
            int32_t zTo = 100 << 8) {
    DrawGouraudSpan(kRow, {{from * 256, zFrom, blueFrom * 256, 0, 0}}, {{to * 256, zTo, blueTo * 256, 0, 0}},
                    *buffers.color, *buffers.depth);
  }
};

TEST_F(GouraudSpanTest, ThreePixelSpanHasNoGroup) {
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
  DrawGouraudSpan(kRow, {{100 * 256, 0, 300 * 256, -5 * 256, 255 * 256}},
                  {{109 * 256, 0, 400 * 256, -9 * 256, 256 * 256}}, *buffers.color, *buffers.depth);
  for (int32_t x = 100; x < 109; ++x) EXPECT_EQ(buffers.color->pixels[At(x)], 0xFFFF00FFu) << x;
}

TEST_F(GouraudSpanTest, LastPixelsOfTheLastRow) {
  for (int32_t from : {780, 790, 793, 797}) {
    DrawGouraudSpan(kScreenHeight - 1, {{from * 256, 7 << 8, 0, 0, 0}}, {{805 * 256, 7 << 8, 0, 0, 99 * 256}},
                    *buffers.color, *buffers.depth);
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
  Buffers b;
  b.Clear();
  const ScreenVertex v[3] = {{0, 0, 10}, {20, 2, 10}, {0, 2, 10}};
  const ShadeColor shade[3] = {{0, 0, 0}, {0, 0, 0}, {255, 0, 0}};
  DrawGouraudTriangle(v, shade, *b.color, *b.depth);
  EXPECT_EQ(b.color->pixels[kScreenWidth], 0xFF00007Fu);
  EXPECT_EQ(b.depth->cells[kScreenWidth], 10 << 8);
}

TEST(GouraudTriangleTest, OneColourEverywhereAndEveryDepthBeatsTheReset) {
  Buffers b;
  b.Clear();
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

// Random spans of every length mod 8, clipped or not, with ordinary and with
// arbitrary (wrapped) channel values, over random depth buffers.
TEST(GouraudSpanGroupingTest, MatchesTheScalarRuleBitForBit) {
  std::mt19937 rng(3);
  span_model::SpanForms forms(rng, 0, 2000 << 8, simd::HasSse41(), simd::HasAvx2());
  Buffers &model = forms.model, &picked = forms.picked, &scalar = forms.scalar, &sse = forms.sse, &avx = forms.avx;
  std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX), row(-2, kScreenHeight + 1),
      column(-40, kScreenWidth + 40), length(0, 40), fraction(0, 255), depth(0, 2000 << 8), channel(0, 255 * 256);
  for (int i = 0; i < 20000; ++i) {
    const int32_t r = row(rng);
    const int32_t from = column(rng);
    const int32_t to = from + (i % 2 ? length(rng) : -length(rng));
    const bool wild = i % 5 == 0;
    End a{from * 256 + fraction(rng), {wild ? any(rng) : depth(rng)}};
    End b{to * 256 + fraction(rng), {wild ? any(rng) : depth(rng)}};
    for (int c = 1; c < 4; ++c) {
      a.q[c] = wild ? any(rng) : channel(rng);
      b.q[c] = wild ? any(rng) : channel(rng);
    }
    span_model::GouraudSpan(r, a, b, *model.color, *model.depth);
    const GouraudEnd longEnd{{a.x, a.q[0], a.q[1], a.q[2], a.q[3]}};
    const GouraudEnd shortEnd{{b.x, b.q[0], b.q[1], b.q[2], b.q[3]}};
    DrawGouraudSpan(r, longEnd, shortEnd, *picked.color, *picked.depth);
    GouraudSpan s;
    if (SetupSpan<kGouraudCount, GouraudRule>(r, longEnd, shortEnd, s)) {
      FillGouraudSpanScalar(s, *scalar.color, *scalar.depth);
      if (simd::HasSse41()) FillGouraudSpanSse41(s, *sse.color, *sse.depth);
      if (simd::HasAvx2()) FillGouraudSpanAvx2(s, *avx.color, *avx.depth);
    }
    ASSERT_EQ(forms.RowDiffers(r), "") << "span " << i;
  }
  EXPECT_EQ(forms.Differs(), "");
}

TEST(GouraudTriangleTest, MatchesTheModelForAnyCoordinatesAndColours) {
  std::mt19937 rng(4);
  Buffers model, drawn, scalar;
  model.Randomize(rng, 0, 3000 << 8);
  drawn.CopyFrom(model);
  scalar.CopyFrom(model);
  std::uniform_int_distribution<int32_t> wide(INT16_MIN, INT16_MAX), nearX(-100, 900), nearY(-100, 550),
      depth(0, 3000), channel(0, 255), coin(0, 3);
  for (int i = 0; i < 3000; ++i) {
    span_model::Corner corner[3];
    ScreenVertex v[3];
    ShadeColor shade[3];
    for (int k = 0; k < 3; ++k) {
      const bool far = coin(rng) == 0;
      shade[k] = {uint16_t(channel(rng)), uint16_t(channel(rng)), uint16_t(channel(rng))};
      corner[k] = {int16_t(far ? wide(rng) : nearX(rng)),
                   int16_t(far ? wide(rng) : nearY(rng)),
                   {int16_t(far ? wide(rng) : depth(rng)), int16_t(shade[k].blue), int16_t(shade[k].green),
                    int16_t(shade[k].red)}};
      v[k] = {corner[k].x, corner[k].y, corner[k].q[0]};
    }
    span_model::Triangle(corner, 4, 8, [&](int32_t row, const End& a, const End& b) {
      span_model::GouraudSpan(row, a, b, *model.color, *model.depth);
    });
    DrawGouraudTriangle(v, shade, *drawn.color, *drawn.depth);
    DrawGouraudTriangleAs(simd::SpanForm::kScalar, v, shade, *scalar.color, *scalar.depth);
    ASSERT_TRUE(model == drawn) << "triangle " << i;
    ASSERT_TRUE(model == scalar) << "triangle " << i;
  }
}

}  // namespace
