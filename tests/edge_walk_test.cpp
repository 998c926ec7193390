/*
 * Checks the edge walk and span setup with hand-computed fixed-point values, where 256 is one
 * pixel. Triangles go through a helper that sorts the corners, walks the edges and records each
 * row's two x values, while the sort and the span setup are also called directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/edge_walk.h"

namespace {

struct Row {
  int32_t y, longX, shortX;
};

// Sorts the caller's array in place before walking it, since the walk takes its corners in row
// order. The callback gets the long edge first, then the short one.
std::vector<Row> Walk(SetupVertex<1> v[3]) {
  std::vector<Row> rows;
  SortByRow(v);
  WalkEdges<1, DefaultFillRule>(v, kAllRows, [&](int32_t y, const EdgeValues<1>& a, const EdgeValues<1>& b) {
    rows.push_back({y, a.q[0], b.q[0]});
  });
  return rows;
}

}  // namespace

TEST(EdgeWalkTest, SortKeepsFaceOrderOnEqualRows) {
  SetupVertex<1> v[3] = {{5, {10}}, {5, {20}}, {9, {15}}};
  SortByRow(v);
  EXPECT_EQ(v[0].q[0], 10);
  EXPECT_EQ(v[1].q[0], 20);
  SetupVertex<1> w[3] = {{9, {1}}, {5, {2}}, {2, {3}}};
  SortByRow(w);
  EXPECT_EQ(w[0].y, 2);
  EXPECT_EQ(w[1].y, 5);
  EXPECT_EQ(w[2].y, 9);
}

// Every order of three rows, ties included: the order of a stable sort by row.
TEST(EdgeWalkTest, SortIsTheStableSortByRowForEveryOrder) {
  // The base-3 digits of code are the three rows: code 5 gives rows 2, 1, 0.
  for (int code = 0; code < 27; ++code) {
    const int16_t rows[3] = {static_cast<int16_t>(code % 3), static_cast<int16_t>(code / 3 % 3),
                             static_cast<int16_t>(code / 9)};
    SetupVertex<1> v[3];
    // The attribute holds the corner's original index, so ties reveal which corner moved.
    for (int16_t i = 0; i < 3; ++i) v[i] = {rows[i], {i}};
    int order[3] = {0, 1, 2};
    std::stable_sort(order, order + 3, [&rows](int x, int y) { return rows[x] < rows[y]; });
    SortByRow(v);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(v[k].q[0], order[k]) << "rows " << rows[0] << rows[1] << rows[2] << ", place " << k;
      EXPECT_EQ(v[k].y, rows[order[k]]);
    }
  }
}

TEST(EdgeWalkTest, RowsRunFromTopToBeforeBottomWithShortEdgeRestart) {
  // Flat top: only the lower half, short edge starting exactly at vertex 1.
  SetupVertex<1> flatTop[3] = {{0, {0}}, {0, {10}}, {4, {5}}};
  auto rows = Walk(flatTop);
  // Stops here on a wrong count, because the lines below index into rows.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].longX, 0);
  EXPECT_EQ(rows[0].shortX, 10 * 256);
  EXPECT_EQ(rows[3].y, 3);

  // Three vertices on one row: nothing.
  SetupVertex<1> line[3] = {{3, {0}}, {3, {5}}, {3, {9}}};
  EXPECT_TRUE(Walk(line).empty());

  // Short edge restarts at vertex 1 even when truncation left it short of it.
  SetupVertex<1> v[3] = {{0, {0}}, {3, {1}}, {6, {0}}};
  rows = Walk(v);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[2].shortX, 2 * 85);  // 256 / 3 truncates to 85
  // Stepping on without the restart would give 3 * 85 = 255.
  EXPECT_EQ(rows[3].shortX, 256);     // restarted at x1 * 256
}

TEST(EdgeWalkTest, RowsAboveTheScreenAreSkippedWithTheSameValues) {
  // y from -20 to 30: rows 0..29 carry the values of 20 stepped rows.
  SetupVertex<1> v[3] = {{-20, {0}}, {5, {700}}, {30, {30}}};
  auto rows = Walk(v);
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_EQ(rows[0].y, 0);
  // 7680 / 50 truncates to 153, so row 0 expects 20 * 153 = 3060, not the 3072 of direct
  // interpolation.
  const int32_t s02 = (30 * 256) / 50;
  const int32_t s01 = (700 * 256) / 25;
  EXPECT_EQ(rows[0].longX, 20 * s02);
  EXPECT_EQ(rows[0].shortX, 20 * s01);
  const int32_t s12 = ((30 - 700) * 256) / 25;
  // Row 29 lies 24 rows below the middle corner at row 5 and 49 below the top.
  EXPECT_EQ(rows[29].shortX, 700 * 256 + 24 * s12);
  EXPECT_EQ(rows[29].longX, 49 * s02);
}

TEST(EdgeWalkTest, SpanSetupClipsAndOrdersEnds) {
  EdgeValues<2> a{{-3 * 256, 1000}}, b{{2 * 256, 6000}};
  SpanSetup<2> s;
  // The extra parentheses keep the macro from splitting its argument at the template comma. The
  // right end is passed first here.
  ASSERT_TRUE((SetupSpan<2, DefaultFillRule>(10, b, a, s)));
  EXPECT_EQ(s.left, 0);
  EXPECT_EQ(s.count, 2);
  // (6000 - 1000) over a width of 5, from column -3 to 2.
  EXPECT_EQ(s.step[1], 1000);
  EXPECT_EQ(s.value[1], 4000);  // start + 3 x d
  EdgeValues<2> c{{800 * 256, 0}}, d{{900 * 256, 0}}, e{{-5 * 256, 0}}, f{{0, 0}};
  // Rejected in turn: a left end at column 800, a right end at column 0, which is exclusive, and
  // rows 450 and -1.
  EXPECT_FALSE((SetupSpan<2, DefaultFillRule>(10, c, d, s)));
  EXPECT_FALSE((SetupSpan<2, DefaultFillRule>(10, e, f, s)));
  EXPECT_FALSE((SetupSpan<2, DefaultFillRule>(450, a, b, s)));
  EXPECT_FALSE((SetupSpan<2, DefaultFillRule>(-1, a, b, s)));
  EdgeValues<2> g{{700 * 256, 0}};
  ASSERT_TRUE((SetupSpan<2, DefaultFillRule>(0, d, g, s)));
  EXPECT_EQ(s.left, 700);
  // Columns 700 to 900 are cut at 800.
  EXPECT_EQ(s.count, 100);
}
