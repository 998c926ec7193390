// Render mode 0: every pixel of a face takes the face colour (its fourth
// byte forced on) where it is nearer than the depth already there. Edge x is
// 24.8; depth is 16.16, entered exactly and stepped by truncating slopes.
#include "render/flat_triangle.h"

#include "render/flat_span.h"
#include "render/span_forms.h"
#include "render/span_lanes.h"

namespace {

// ORed into the face colour once per face, before any pixel loop runs: 0x00123456 is stored as
// 0xFF123456.
constexpr uint32_t kFourthByte = 0xFF000000u;

// One group of pixels; `inside` masks off the lanes past the span's end.
ORBIS_TARGET_SSE41 inline void FillFlatGroupSse41(uint32_t* pixels, int32_t* cells, simd::I32x4 inside, simd::I32x4 z,
                                                  simd::I32x4 lit) {
  using namespace simd;
  const I32x4 stored = Load(cells);
  // The test is strict, so at equal depth the pixel drawn first stays; face order therefore
  // matters and must match the scalar loop.
  const I32x4 pass = And(inside, LessThan(z, stored));
  // With no passing lane the group ends here, and the colour row is neither read nor written.
  if (LaneBits(pass) == 0) return;
  // All four lanes are written: a failing lane, or one past the span's end, gets back the value
  // just read. The whole group must therefore lie in memory this caller may write.
  Store(pixels, Select(pass, lit, Load(pixels)));
  Store(cells, Select(pass, z, stored));
}

#if ORBIS_HAVE_AVX2
ORBIS_TARGET_AVX2 inline void FillFlatGroupAvx2(uint32_t* pixels, int32_t* cells, simd::avx2::I32x8 inside,
                                                simd::avx2::I32x8 z, simd::avx2::I32x8 lit) {
  using namespace simd::avx2;
  const I32x8 stored = Load(cells);
  // Same strict test and masking as the four-lane group, over eight lanes.
  const I32x8 pass = And(inside, LessThan(z, stored));
  if (LaneBits(pass) == 0) return;
  Store(pixels, Select(pass, lit, Load(pixels)));
  Store(cells, Select(pass, z, stored));
}
#endif

}  // namespace

void FillFlatSpanScalar(const FlatSpan& span, uint32_t pixel, ColorBuffer& color, DepthBuffer& depth) {
  // Both buffers share one row-major index: row 2, left 5 is element 2 x kScreenWidth + 5.
  const int32_t first = span.row * kScreenWidth + span.left;
  uint32_t* const pixels = color.pixels + first;
  int32_t* const cells = depth.cells + first;
  int32_t z = span.value[kFlatDepth];
  for (int32_t k = 0; k < span.count; ++k) {
    if (z < cells[k]) {
      cells[k] = z;
      pixels[k] = pixel;
    }
    // Depth steps on hidden pixels too, and wraps in 32 bits; the lane forms rely on that wrapping
    // to reach the same bits.
    z = WrapAdd32(z, span.step[kFlatDepth]);
  }
}

[[gnu::flatten]] ORBIS_TARGET_SSE41 void FillFlatSpanSse41(const FlatSpan& span, uint32_t pixel, ColorBuffer& color,
                                          DepthBuffer& depth) {
  using namespace simd;
  const int32_t first = span.row * kScreenWidth + span.left;
  uint32_t* const pixels = color.pixels + first;
  int32_t* const cells = depth.cells + first;
  const I32x4 lit = Splat(static_cast<int32_t>(pixel));
  // One group step equals four pixel steps modulo 2^32: a step of -3 moves every lane by -12.
  const I32x4 dz = Splat(WrapMul32(span.step[kFlatDepth], 4));
  I32x4 z = Ramp(span.value[kFlatDepth], span.step[kFlatDepth]);
  int32_t k = 0;
  // Full groups only: a count of 10 fills pixels 0-3 and 4-7 and leaves k at 8, with two pixels to
  // go.
  for (; k + 4 <= span.count; k += 4) {
    FillFlatGroupSse41(pixels + k, cells + k, Splat(-1), z, lit);
    z = Add(z, dz);
  }
  // Also the way out for a count of zero, before any cell is loaded.
  if (k == span.count) return;
  // The masked group still loads and stores four lanes, so it finishes the tail only where
  // GroupFitsRow allows; otherwise the scalar loop takes the remaining pixels from k on.
  if (GroupFitsRow(span, k, 4))
    FillFlatGroupSse41(pixels + k, cells + k, LanesBefore(span.count - k), z, lit);
  else
    FillFlatSpanScalar(SpanFrom(span, k), pixel, color, depth);
}

#if ORBIS_HAVE_AVX2
[[gnu::flatten]] ORBIS_TARGET_AVX2 void FillFlatSpanAvx2(const FlatSpan& span, uint32_t pixel, ColorBuffer& color, DepthBuffer& depth) {
  using namespace simd::avx2;
  const int32_t first = span.row * kScreenWidth + span.left;
  uint32_t* const pixels = color.pixels + first;
  int32_t* const cells = depth.cells + first;
  const I32x8 lit = Splat(static_cast<int32_t>(pixel));
  // Eight pixel steps at once, wrapped like the scalar sum.
  const I32x8 dz = Splat(WrapMul32(span.step[kFlatDepth], 8));
  I32x8 z = Ramp(span.value[kFlatDepth], span.step[kFlatDepth]);
  int32_t k = 0;
  for (; k + 8 <= span.count; k += 8) {
    FillFlatGroupAvx2(pixels + k, cells + k, Splat(-1), z, lit);
    z = Add(z, dz);
  }
  if (k == span.count) return;
  // Up to seven pixels remain: a count of 13 leaves five, done by one masked group or by the
  // scalar loop.
  if (GroupFitsRow(span, k, 8))
    FillFlatGroupAvx2(pixels + k, cells + k, LanesBefore(span.count - k), z, lit);
  else
    FillFlatSpanScalar(SpanFrom(span, k), pixel, color, depth);
}
#else
// Without AVX2 the eight-lane name still exists and runs the four-lane loop, so the template
// argument lists below need no condition.
void FillFlatSpanAvx2(const FlatSpan& span, uint32_t pixel, ColorBuffer& color, DepthBuffer& depth) {
  FillFlatSpanSse41(span, pixel, color, depth);
}
#endif

void DrawFlatSpan(int32_t row, const FlatEnd& longEnd, const FlatEnd& shortEnd, uint32_t faceColor, ColorBuffer& color,
                  DepthBuffer& depth) {
  // The three fills are passed as template arguments and the form picks among them; the trailing
  // colour is what they receive as `pixel`.
  DrawSpanAs<kFlatCount, FlatRule, FillFlatSpanScalar, FillFlatSpanSse41, FillFlatSpanAvx2>(
      simd::WidestSpanForm(), row, longEnd, shortEnd, color, depth, faceColor | kFourthByte);
}

void DrawFlatTriangleAs(simd::SpanForm form, const ScreenVertex v[3], uint32_t faceColor, ColorBuffer& color,
                        DepthBuffer& depth, RowBand band) {
  SetupVertex<kFlatCount> corner[3];
  // y goes first, apart from the interpolated values; x and depth follow in FlatQuantity order, so
  // depth lands at kFlatDepth, where FlatRule gives it 16 fraction bits.
  for (int i = 0; i < 3; ++i) PutSetupVertex(corner[i], v[i].y, v[i].x, v[i].depth);
  DrawFaceAs<FaceOrder::kRowByRow, kFlatCount, FlatRule, FillFlatSpanScalar, FillFlatSpanSse41, FillFlatSpanAvx2>(
      form, corner, band, color, depth, faceColor | kFourthByte);
}

void DrawFlatTriangle(const ScreenVertex v[3], uint32_t faceColor, ColorBuffer& color, DepthBuffer& depth,
                      RowBand band) {
  DrawFlatTriangleAs(simd::WidestSpanForm(), v, faceColor, color, depth, band);
}
