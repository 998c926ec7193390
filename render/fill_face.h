#pragma once
// How every filler draws a face, written once. A filler is a rule record
// (render/<name>_span.h): the walk's rule (how its quantities enter fixed
// point and how each slope is formed, edge_walk.h), the quantity that is
// depth, and how a pixel is made from the quantities: Pixel(q) for one
// pixel, the scalar rule, and Pixels<L>(q) for a group of L::kCount pixels,
// with the same bits. The filler's entry enters its corners and hands them,
// with the rule, to DrawFace, which sorts and rejects them and runs the
// widest form: FillFace<L, Rule>, the walk and the pixel loop (FillSpan)
// for the lane set L, compiled once per instruction set in its own unit
// (render/fill_scalar.cpp, fill_sse41.cpp, fill_avx2.cpp).
#include <cstdint>

#include "base/cpu_features.h"
#include "render/edge_walk.h"
#include "scene/state.h"

// The lane sets: one pixel at a time (the scalar rule), four lanes
// (render/lanes4.h) and eight (render/lanes8.h).
struct ScalarLanes {
  static constexpr int kCount = 1;
};
struct Lanes4;
struct Lanes8;

// The order in which a face's spans are set up and filled. Where a pixel
// reads texels, setting up all spans first pays: the fetches of each span's
// first and last cache lines overlap the rest of the setup. Where it reads
// none (flat, Gouraud) each span is filled as the walk reaches it, which
// measured faster there.
enum class FaceOrder { kRowByRow, kSpansFirst };

// A face's spans by the lane set L (corners sorted, not rejected), and one
// span's pixels; instantiated for every filler's rule in each unit.
template <class L, class Rule>
void FillFace(const Rule& rule, const SetupVertex<Rule::kCount> corner[3], RowBand band, ColorBuffer& color,
              DepthBuffer& depth);
template <class L, class Rule>
void FillSpan(const Rule& rule, const SpanSetup<Rule::kCount>& span, ColorBuffer& color, DepthBuffer& depth);

// A face from its corners (in the filler's entry order, unsorted): sort,
// reject, then its spans by the widest form in use.
template <class Rule>
inline void DrawFace(const Rule& rule, SetupVertex<Rule::kCount> corner[3], RowBand band, ColorBuffer& color,
                     DepthBuffer& depth) {
  SortByRow(corner);
  if (IsTriviallyRejected(corner)) return;
  switch (simd::WidestSpanForm()) {
    case simd::SpanForm::kAvx2:
#if ORBIS_HAVE_AVX2
      return FillFace<Lanes8>(rule, corner, band, color, depth);
#else
      [[fallthrough]];  // never the widest there
#endif
    case simd::SpanForm::kSse41: return FillFace<Lanes4>(rule, corner, band, color, depth);
    case simd::SpanForm::kScalar: break;
  }
  FillFace<ScalarLanes>(rule, corner, band, color, depth);
}
