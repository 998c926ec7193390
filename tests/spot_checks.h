#pragma once
// Checks shared by the tests of the fillers of render modes 3, 6 and 7: a
// square of constant attributes, and the random comparisons of the span
// forms, spans and whole triangles against the plain rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "render/cpu_features.h"
#include "spot_fill_model.h"

namespace spot_model {

inline void FillImage(Image32& image, uint32_t texel) {
  for (uint32_t& t : image.texels) t = texel;
}

// A square (100, 100)-(139, 139) of two triangles with constant attributes;
// draw(vertices) draws one triangle.
template <class Draw>
void DrawSquare(Draw&& draw, int16_t depth, int16_t u, int16_t v, int16_t mx, int16_t my) {
  const Vertex upper[3] = {
      {100, 100, depth, u, v, mx, my}, {140, 100, depth, u, v, mx, my}, {100, 140, depth, u, v, mx, my}};
  const Vertex lower[3] = {
      {140, 100, depth, u, v, mx, my}, {140, 140, depth, u, v, mx, my}, {100, 140, depth, u, v, mx, my}};
  draw(upper);
  draw(lower);
}

// Every span through the scalar, SSE4.1 and AVX2 pixel loops (each where
// the processor runs it), each against the rule; the first that differs is named.
template <class Scalar, class Sse41, class Avx2>
::testing::AssertionResult FormsAgree(Mode mode, const std::vector<SpotSpan>& spans, Bench& b, Scalar&& scalar,
                                      Sse41&& sse41, Avx2&& avx2) {
  for (size_t i = 0; i < spans.size(); ++i) {
    const SpotSpan& s = spans[i];
    if (!FillAgrees(mode, s, b, scalar)) return ::testing::AssertionFailure() << "scalar, span " << i;
    if (simd::HasSse41() && !FillAgrees(mode, s, b, sse41))
      return ::testing::AssertionFailure() << "sse4.1, span " << i;
    if (simd::HasAvx2() && !FillAgrees(mode, s, b, avx2)) return ::testing::AssertionFailure() << "avx2, span " << i;
  }
  return ::testing::AssertionSuccess();
}

// 3000 random spans on random rows (some off the screen), each row compared
// after its span, then 600 random triangles drawn by the scalar, four-lane
// and eight-lane pixel loops in turn (each where the processor runs it),
// compared every ten.
// drawSpan(row, a, e) draws a span; drawTriangle(vertices, form) a triangle.
template <class DrawSpan, class DrawTriangle>
::testing::AssertionResult SpansAndTrianglesAgree(Mode mode, std::mt19937& rng, Bench& b, DrawSpan&& drawSpan,
                                                  DrawTriangle&& drawTriangle) {
  for (int i = 0; i < 3000; ++i) {
    const bool wide = i % 3 == 0;
    const SpotEnd a = RandomEnd(rng, wide), e = RandomEnd(rng, wide);
    const int32_t row = std::uniform_int_distribution<int32_t>(-2, 451)(rng);
    drawSpan(row, a, e);
    ModelSpan(mode, row, a, e, b);
    if (row >= 0 && row < 450 && !b.SameRow(row)) return ::testing::AssertionFailure() << "span " << i;
  }
  if (!b.Same()) return ::testing::AssertionFailure() << "after the spans";
  for (int i = 0; i < 600; ++i) {
    Vertex tri[3];
    for (Vertex& p : tri) p = RandomVertex(rng, i % 4 == 0);
    const auto form = static_cast<simd::SpanForm>(i % 3);
    drawTriangle(tri, simd::SpanFormRuns(form) ? form : simd::SpanForm::kScalar);
    ModelTriangle(mode, tri, b);
    if (i % 10 == 9 && !b.Same()) return ::testing::AssertionFailure() << "triangles up to " << i;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace spot_model
