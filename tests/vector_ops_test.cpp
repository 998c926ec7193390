#include <gtest/gtest.h>

#include <cmath>

#include "scene/vector_ops.h"

namespace {

void ExpectBits(const Vector3& v, float x, float y, float z) {
  EXPECT_EQ(v.x, x);
  EXPECT_EQ(v.y, y);
  EXPECT_EQ(v.z, z);
  EXPECT_EQ(std::signbit(v.x), std::signbit(x));
  EXPECT_EQ(std::signbit(v.y), std::signbit(y));
  EXPECT_EQ(std::signbit(v.z), std::signbit(z));
}

}  // namespace

TEST(VectorOpsTest, NormalizeKnownVectors) {
  struct Case {
    Vector3 in, out;
  };
  const Case cases[] = {
      {{3.0f, 0.0f, 4.0f}, {0.6f, 0.0f, 0.8f}},
      {{0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}},
      {{-0.5f, -0.5f, -1.0f}, {-0.40824831f, -0.40824831f, -0.81649661f}},
      // Squares far outside the float range: the length is formed wider.
      {{0x1.8p101f, 0.0f, -0x1p102f}, {0.6f, 0.0f, -0.8f}},
      {{0.0f, 0x1.8p-99f, 0x1p-98f}, {0.0f, 0.6f, 0.8f}},
      {{1e-45f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
  };
  for (const Case& test : cases) {
    Vector3 v = test.in;
    NormalizeVector(v);
    ExpectBits(v, test.out.x, test.out.y, test.out.z);
  }
}

TEST(VectorOpsTest, NormalizeZeroGivesPositiveZero) {
  Vector3 zero = {0.0f, 0.0f, 0.0f};
  NormalizeVector(zero);
  ExpectBits(zero, 0.0f, 0.0f, 0.0f);
  Vector3 negativeZero = {-0.0f, -0.0f, -0.0f};
  NormalizeVector(negativeZero);
  ExpectBits(negativeZero, 0.0f, 0.0f, 0.0f);
}

TEST(VectorOpsTest, SubtractGoesFromFirstToSecond) {
  const Vector3 d = SubtractVectors({1.0f, 2.0f, 3.0f}, {4.0f, 0.5f, -3.0f});
  ExpectBits(d, 3.0f, -1.5f, -6.0f);
  // The exact difference 1 - 2^-30 rounds once to the float 1.
  const Vector3 r = SubtractVectors({0x1p-30f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
  EXPECT_EQ(r.x, 1.0f);
}

TEST(VectorOpsTest, CrossProductRoundsOnlyTheDifference) {
  ExpectBits(CrossProduct({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}), 0.0f, 0.0f, 1.0f);
  ExpectBits(CrossProduct({0.0f, 1.0f, 0.0f}, {4.0f, 0.0f, -3.0f}), -3.0f, 0.0f, -4.0f);
  // x = a.y b.z - a.z b.y with a.y = b.z = 1 + 2^-12 and a.z = b.y = 1:
  // (1 + 2^-11 + 2^-24) - 1 = 2^-11 + 2^-24 exactly. Products rounded to
  // float first would drop the 2^-24.
  const float f = 1.0f + 0x1p-12f;
  const Vector3 c = CrossProduct({0.0f, f, 1.0f}, {0.0f, 1.0f, f});
  EXPECT_EQ(c.x, 0x1p-11f + 0x1p-24f);
  EXPECT_EQ(c.y, 0.0f);
  EXPECT_EQ(c.z, 0.0f);
}

// Normalised, the scaled cross product gives the plain one's normal wherever
// that is a normal float, and a sound normal where the plain one underflows
// to zero or overflows; parallel edges still give zero.
TEST(VectorOpsTest, CrossProductDirectionNormalisesLikeThePlainOne) {
  const float huge = 0x1p100f, tiny = 0x1p-100f;
  const struct {
    Vector3 a, b;
    bool plainIsSound;
  } cases[] = {
      {{1, 2, 3}, {-4, 0.5f, 7}, true},
      {{0.1f, -3, 1e-3f}, {2.5f, 1, -1}, true},
      {{tiny, 0, 0}, {tiny, tiny, 0}, false},      // 2^-200 underflows
      {{huge, 0, huge}, {0, huge, -huge}, false},  // 2^200 overflows
      {{3e-20f, 1e-20f, 0}, {-1e-20f, 2e-20f, 5e-21f}, false},
  };
  for (const auto& c : cases) {
    Vector3 plain = CrossProduct(c.a, c.b), scaled = CrossProductDirection(c.a, c.b);
    NormalizeVector(plain);
    NormalizeVector(scaled);
    const double length =
        std::sqrt(double(scaled.x) * scaled.x + double(scaled.y) * scaled.y + double(scaled.z) * scaled.z);
    EXPECT_NEAR(length, 1.0, 1e-6);
    if (c.plainIsSound) ExpectBits(scaled, plain.x, plain.y, plain.z);
  }
  ExpectBits(CrossProductDirection({1, 2, 3}, {2, 4, 6}), 0, 0, 0);
}

TEST(VectorOpsTest, DotProductIsUnroundedAndAddsXLast) {
  // 1 + 2^-60 needs 61 significant bits: kept by extended precision.
  EXPECT_TRUE(DotProduct({1.0f, 0x1p-30f, 0.0f}, {1.0f, 0x1p-30f, 0.0f}) == Extended(1.0) + 0x1p-60);
  // y and z first: 2^-64 + 2^-64 = 2^-63, then 1 + 2^-63 is exact. Adding
  // x first would round 1 + 2^-64 (a tie) to 1 and lose both terms.
  EXPECT_TRUE(DotProduct({1.0f, 0x1p-32f, 0x1p-32f}, {1.0f, 0x1p-32f, 0x1p-32f}) == Extended(1.0) + 0x1p-63);
}
