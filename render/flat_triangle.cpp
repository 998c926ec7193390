#include "render/flat_triangle.h"

#include "render/span_forms.h"

namespace {

// Depth (quantity 1) is 16.16 here, the only filler that keeps 16 fraction
// bits; edge x stays 24.8.
struct FlatRule : DefaultFillRule {
  static int32_t Enter(int i, int16_t v) { return EnterFixed(v, i == 1 ? kFrac16_16 : kFrac24_8); }
  static int32_t EdgeSlope(int i, int16_t delta, int16_t dy) {
    return TruncatingSlope(delta, dy, i == 1 ? kFrac16_16 : kFrac24_8);
  }
};

// The scalar rule from offset k on, one pixel at a time, continuing the
// depth sequence: the whole span of the scalar form, the one to seven pixels
// after the last group of the grouped ones.
inline void FillFlatTail(const SpanSetup<2>& span, int32_t k, uint32_t pixel, uint32_t* color, int32_t* depth) {
  int32_t z = AdvanceFixed(span.value[1], span.step[1], k);
  for (; k < span.count; ++k) {
    if (z < depth[k]) {
      depth[k] = z;
      color[k] = pixel;
    }
    z = WrapAdd32(z, span.step[1]);
  }
}

#if ORBIS_HAVE_AVX2
// Eight pixels of a span; only lanes set in `valid` may be written.
ORBIS_TARGET_AVX2 inline void FlatGroupAvx2(simd::avx2::I32x8 candidate, simd::avx2::I32x8 valid,
                                            simd::avx2::I32x8 colour, uint32_t* color, int32_t* depth) {
  using namespace simd::avx2;
  const I32x8 stored = Load(depth);
  const I32x8 pass = And(LessThan(candidate, stored), valid);
  if (LaneBits(pass) == 0) return;
  Store(depth, Select(pass, candidate, stored));
  Store(color, Select(pass, colour, Load(color)));
}
#endif

using FlatSpanLoop = void (*)(const SpanSetup<2>&, uint32_t, ColorBuffer&, DepthBuffer&);

// Steps 3 to 7 of the triangle with one pixel loop for every row.
template <FlatSpanLoop kFill>
inline void WalkFlatTriangle(const SetupVertex<2> corner[3], uint32_t pixel, ColorBuffer& color, DepthBuffer& depth,
                             RowBand band) {
  WalkEdges<2, FlatRule>(corner, band, [&](int32_t row, const EdgeValues<2>& longEnd, const EdgeValues<2>& shortEnd) {
    SpanSetup<2> span;
    if (SetupSpan<2, FlatRule>(row, longEnd, shortEnd, span)) kFill(span, pixel, color, depth);
  });
}

void WalkFlatTriangleScalar(const SetupVertex<2> corner[3], uint32_t pixel, ColorBuffer& color, DepthBuffer& depth,
                            RowBand band);
void WalkFlatTriangleSse41(const SetupVertex<2> corner[3], uint32_t pixel, ColorBuffer& color, DepthBuffer& depth,
                           RowBand band);
void WalkFlatTriangleAvx2(const SetupVertex<2> corner[3], uint32_t pixel, ColorBuffer& color, DepthBuffer& depth,
                          RowBand band);

}  // namespace

void FillFlatSpanScalar(const SpanSetup<2>& span, uint32_t pixel, ColorBuffer& color, DepthBuffer& depth) {
  const int32_t start = span.row * kScreenWidth + span.left;
  FillFlatTail(span, 0, pixel, color.pixels + start, depth.cells + start);
}

ORBIS_TARGET_SSE41 void FillFlatSpanSse41(const SpanSetup<2>& span, uint32_t pixel, ColorBuffer& color, DepthBuffer& depth) {
  using namespace simd;
  const int32_t start = span.row * kScreenWidth + span.left;
  uint32_t* const c = color.pixels + start;
  int32_t* const z = depth.cells + start;
  const I32x4 colour = Splat(static_cast<int32_t>(pixel));
  const I32x4 step = Splat(WrapMul32(span.step[1], 4));
  I32x4 candidate = Ramp(span.value[1], span.step[1]);
  int32_t k = 0;
  for (; k + 4 <= span.count; k += 4) {
    const I32x4 stored = Load(z + k);
    const I32x4 pass = LessThan(candidate, stored);
    if (LaneBits(pass) != 0) {
      Store(z + k, Select(pass, candidate, stored));
      Store(c + k, Select(pass, colour, Load(c + k)));
    }
    candidate = Add(candidate, step);
  }
  FillFlatTail(span, k, pixel, c, z);
}

#if ORBIS_HAVE_AVX2
ORBIS_TARGET_AVX2 void FillFlatSpanAvx2(const SpanSetup<2>& span, uint32_t pixel, ColorBuffer& color,
                                        DepthBuffer& depth) {
  using namespace simd::avx2;
  const int32_t start = span.row * kScreenWidth + span.left;
  uint32_t* const c = color.pixels + start;
  int32_t* const z = depth.cells + start;
  const I32x8 colour = Splat(static_cast<int32_t>(pixel));
  const I32x8 step = Splat(WrapMul32(span.step[1], 8));
  I32x8 candidate = Ramp(span.value[1], span.step[1]);
  // Whole groups of eight, then one group whose lanes past the span's end
  // are masked off (their cells are read and written back unchanged), so no
  // pixel runs alone, except where that group would pass the row's end.
  int32_t k = 0;
  for (; k + 8 <= span.count; k += 8) {
    FlatGroupAvx2(candidate, Splat(-1), colour, c + k, z + k);
    candidate = Add(candidate, step);
  }
  if (k == span.count) return;
  if (GroupFitsRow(span, k, 8))
    FlatGroupAvx2(candidate, LanesBefore(span.count - k), colour, c + k, z + k);
  else
    FillFlatTail(span, k, pixel, c, z);
}
#else
// (Only the four lanes of WebAssembly: never entered there.)
void FillFlatSpanAvx2(const SpanSetup<2>& span, uint32_t pixel, ColorBuffer& color, DepthBuffer& depth) {
  FillFlatSpanSse41(span, pixel, color, depth);
}
#endif

bool SetupFlatSpan(int32_t row, const EdgeValues<2>& longEnd, const EdgeValues<2>& shortEnd, SpanSetup<2>& span) {
  return SetupSpan<2, FlatRule>(row, longEnd, shortEnd, span);
}

void DrawFlatSpan(int32_t row, const EdgeValues<2>& longEnd, const EdgeValues<2>& shortEnd, uint32_t faceColor,
                  ColorBuffer& color, DepthBuffer& depth) {
  SpanSetup<2> span;
  if (SetupFlatSpan(row, longEnd, shortEnd, span))
    CallForm<FillFlatSpanScalar, FillFlatSpanSse41, FillFlatSpanAvx2>(simd::WidestSpanForm(), span,
                                                                      faceColor | 0xFF000000u, color, depth);
}

void DrawFlatTriangle(const ScreenVertex v[3], uint32_t faceColor, ColorBuffer& color, DepthBuffer& depth,
                      RowBand band) {
  DrawFlatTriangleAs(simd::WidestSpanForm(), v, faceColor, color, depth, band);
}

void DrawFlatTriangleAs(simd::SpanForm form, const ScreenVertex v[3], uint32_t faceColor, ColorBuffer& color,
                        DepthBuffer& depth, RowBand band) {
  SetupVertex<2> corner[3];
  for (int i = 0; i < 3; ++i) corner[i] = {v[i].y, {v[i].x, v[i].depth}};
  SortByRow(corner);
  if (IsTriviallyRejected(corner)) return;
  // The fourth byte is forced on whatever the face colour carried.
  const uint32_t pixel = faceColor | 0xFF000000u;
  CallForm<WalkFlatTriangleScalar, WalkFlatTriangleSse41, WalkFlatTriangleAvx2>(form, corner, pixel, color, depth,
                                                                                band);
}

namespace {

// Each walk is one function with its pixel loop inlined (flatten): no call
// per row, and the loop's constants stay in registers across rows.
__attribute__((flatten)) void WalkFlatTriangleScalar(const SetupVertex<2> corner[3], uint32_t pixel,
                                                     ColorBuffer& color, DepthBuffer& depth, RowBand band) {
  WalkFlatTriangle<FillFlatSpanScalar>(corner, pixel, color, depth, band);
}

ORBIS_TARGET_SSE41 __attribute__((flatten)) void WalkFlatTriangleSse41(const SetupVertex<2> corner[3], uint32_t pixel,
                                                                       ColorBuffer& color, DepthBuffer& depth,
                                                                       RowBand band) {
  WalkFlatTriangle<FillFlatSpanSse41>(corner, pixel, color, depth, band);
}

ORBIS_TARGET_AVX2 __attribute__((flatten)) void WalkFlatTriangleAvx2(const SetupVertex<2> corner[3], uint32_t pixel,
                                                                     ColorBuffer& color, DepthBuffer& depth,
                                                                     RowBand band) {
  WalkFlatTriangle<FillFlatSpanAvx2>(corner, pixel, color, depth, band);
}

}  // namespace
