#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "render/flat_span.h"
#include "render/flat_triangle.h"
#include "render/cpu_features.h"
#include "span_model.h"

namespace {

using span_model::Buffers;
using span_model::End;

constexpr int32_t kRow = 7;

int32_t At(int32_t x) { return kRow * kScreenWidth + x; }

// A span on row kRow from column `from` to `to` (exclusive) with depth z at
// `from` and `d` more per column, over a far depth buffer.
struct FlatSpanTest : ::testing::Test {
  Buffers buffers;
  void SetUp() override { buffers.Clear(); }
  void Draw(int32_t from, int32_t to, int32_t z, int32_t d, uint32_t colour) {
    const int32_t zTo = WrapAdd32(z, WrapMul32(d, to - from));
    DrawFlatSpan(kRow, {{from * 256, z}}, {{to * 256, zTo}}, colour, *buffers.color, *buffers.depth);
  }
};

TEST_F(FlatSpanTest, ShortSpansAndTailsContinueTheDepthSequence) {
  for (int32_t count : {1, 2, 3, 7}) {
    SetUp();
    Draw(100, 100 + count, 1000 << 16, 3 << 16, 0x00AABBCC);
    for (int32_t k = 0; k < count; ++k) {
      EXPECT_EQ(buffers.depth->cells[At(100 + k)], (1000 + 3 * k) << 16) << count << " " << k;
      EXPECT_EQ(buffers.color->pixels[At(100 + k)], 0xFFAABBCCu);
    }
    EXPECT_EQ(buffers.depth->cells[At(100 + count)], kDepthReset);
    EXPECT_EQ(buffers.color->pixels[At(99)], 0u);
  }
}

TEST_F(FlatSpanTest, GroupWritesOnlyItsPassingPixels) {
  // Only the second and fourth pixel of the group are nearer than what is stored.
  for (int32_t k = 0; k < 4; ++k) buffers.depth->cells[At(200 + k)] = (k % 2 == 1 ? 2000 : 10) << 16;
  Draw(200, 204, 100 << 16, 1 << 16, 0x00123456);
  EXPECT_EQ(buffers.color->pixels[At(200)], 0u);
  EXPECT_EQ(buffers.color->pixels[At(201)], 0xFF123456u);
  EXPECT_EQ(buffers.color->pixels[At(202)], 0u);
  EXPECT_EQ(buffers.color->pixels[At(203)], 0xFF123456u);
  EXPECT_EQ(buffers.depth->cells[At(200)], 10 << 16);
  EXPECT_EQ(buffers.depth->cells[At(201)], 101 << 16);
  EXPECT_EQ(buffers.depth->cells[At(203)], 103 << 16);
}

TEST_F(FlatSpanTest, EqualDepthFailsAndDepth5000NeverBeatsTheReset) {
  buffers.depth->cells[At(50)] = 1000 << 16;
  Draw(50, 51, 1000 << 16, 0, 0x00FFFFFF);
  EXPECT_EQ(buffers.color->pixels[At(50)], 0u);
  // Depths 4998, 4999, 5000, 5001 against the reset 5000.0 in 16.16.
  Draw(60, 64, 4998 << 16, 1 << 16, 0x00FFFFFF);
  EXPECT_NE(buffers.color->pixels[At(60)], 0u);
  EXPECT_NE(buffers.color->pixels[At(61)], 0u);
  EXPECT_EQ(buffers.color->pixels[At(62)], 0u);
  EXPECT_EQ(buffers.color->pixels[At(63)], 0u);
}

TEST_F(FlatSpanTest, ClipsToTheScreen) {
  // Ends at -3 and 2: columns 0 and 1 take the unclipped span's values there.
  Draw(-3, 2, 0, 1 << 16, 0x00000001);
  EXPECT_EQ(buffers.depth->cells[At(0)], 3 << 16);
  EXPECT_EQ(buffers.depth->cells[At(1)], 4 << 16);
  EXPECT_EQ(buffers.depth->cells[At(2)], kDepthReset);
  Draw(795, 900, 0, 1, 0x00000001);
  EXPECT_EQ(buffers.depth->cells[At(799)], 4);
  EXPECT_EQ(buffers.depth->cells[At(800)], kDepthReset);  // first pixel of the next row
  // The last pixels of the last row: a group there may not reach past the buffer.
  for (int32_t from : {780, 790, 793, 797}) {
    DrawFlatSpan(kScreenHeight - 1, {{from * 256, 7 << 16}}, {{805 * 256, 7 << 16}}, 0x00000002, *buffers.color,
                 *buffers.depth);
    EXPECT_EQ(buffers.depth->cells[kScreenPixels - 1], 7 << 16);
    EXPECT_EQ(buffers.color->pixels[kScreenPixels - 1], 0xFF000002u);
    EXPECT_EQ(buffers.color->pixels[kScreenPixels - 1 - (799 - from)], 0xFF000002u);
    SetUp();
  }
}

// Random spans of every length mod 8, clipped or not, long end left or
// right, over random depth buffers: each grouped loop against the model.
TEST(FlatSpanGroupingTest, MatchesTheScalarRuleBitForBit) {
  std::mt19937 rng(1);
  span_model::SpanForms forms(rng, 0, 2000 << 16, simd::HasSse41(), simd::HasAvx2());
  Buffers &model = forms.model, &picked = forms.picked, &scalar = forms.scalar, &sse = forms.sse, &avx = forms.avx;
  std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX), row(-2, kScreenHeight + 1),
      column(-40, kScreenWidth + 40), length(0, 40), fraction(0, 255), depth(0, 2000 << 16);
  for (int i = 0; i < 20000; ++i) {
    const int32_t r = row(rng);
    const int32_t from = column(rng);
    const int32_t to = from + (i % 2 ? length(rng) : -length(rng));
    const End a{from * 256 + fraction(rng), {i % 5 == 0 ? any(rng) : depth(rng)}};
    const End b{to * 256 + fraction(rng), {i % 7 == 0 ? any(rng) : depth(rng)}};
    const uint32_t colour = static_cast<uint32_t>(rng());
    span_model::FlatSpan(r, a, b, colour, *model.color, *model.depth);
    const EdgeValues<2> longEnd{{a.x, a.q[0]}}, shortEnd{{b.x, b.q[0]}};
    DrawFlatSpan(r, longEnd, shortEnd, colour, *picked.color, *picked.depth);
    SpanSetup<2> s;
    if (SetupSpan<kFlatCount, FlatRule>(r, longEnd, shortEnd, s)) {
      FillFlatSpanScalar(s, colour | 0xFF000000u, *scalar.color, *scalar.depth);
      if (simd::HasSse41()) FillFlatSpanSse41(s, colour | 0xFF000000u, *sse.color, *sse.depth);
      if (simd::HasAvx2()) FillFlatSpanAvx2(s, colour | 0xFF000000u, *avx.color, *avx.depth);
    }
    ASSERT_EQ(forms.RowDiffers(r), "") << "span " << i;
  }
  EXPECT_EQ(forms.Differs(), "");
}

// Whole triangles against the model: small ones on and around the screen,
// and ones whose coordinates and depths cover the whole 16-bit range.
TEST(FlatTriangleTest, MatchesTheModelForAnyCoordinates) {
  std::mt19937 rng(2);
  Buffers model, drawn, scalar;
  model.Randomize(rng, 0, 3000 << 16);
  drawn.CopyFrom(model);
  scalar.CopyFrom(model);
  std::uniform_int_distribution<int32_t> wide(INT16_MIN, INT16_MAX), nearX(-100, 900), nearY(-100, 550),
      depth(0, 3000), coin(0, 3);
  for (int i = 0; i < 3000; ++i) {
    span_model::Corner corner[3];
    ScreenVertex v[3];
    for (int k = 0; k < 3; ++k) {
      const bool far = coin(rng) == 0;
      corner[k] = {int16_t(far ? wide(rng) : nearX(rng)), int16_t(far ? wide(rng) : nearY(rng)),
                   {int16_t(far ? wide(rng) : depth(rng))}};
      v[k] = {corner[k].x, corner[k].y, corner[k].q[0]};
    }
    const uint32_t colour = static_cast<uint32_t>(rng());
    span_model::Triangle(corner, 1, 16, [&](int32_t row, const End& a, const End& b) {
      span_model::FlatSpan(row, a, b, colour, *model.color, *model.depth);
    });
    DrawFlatTriangle(v, colour, *drawn.color, *drawn.depth);
    DrawFlatTriangleAs(simd::SpanForm::kScalar, v, colour, *scalar.color, *scalar.depth);
    ASSERT_TRUE(model == drawn) << "triangle " << i;
    ASSERT_TRUE(model == scalar) << "triangle " << i;
  }
}

TEST(FlatTriangleTest, FlatBottomLeavesItsLastRowAndForcesTheFourthByte) {
  Buffers b;
  b.Clear();
  const ScreenVertex v[3] = {{10, 10, 100}, {0, 20, 100}, {40, 20, 100}};
  DrawFlatTriangle(v, 0x00336699, *b.color, *b.depth);
  EXPECT_EQ(b.color->pixels[19 * kScreenWidth + 20], 0xFF336699u);
  EXPECT_EQ(b.depth->cells[19 * kScreenWidth + 20], 100 << 16);
  EXPECT_EQ(b.color->pixels[20 * kScreenWidth + 20], 0u);
}

}  // namespace
