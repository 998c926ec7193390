#include "render/gouraud_triangle.h"

#include "render/span_forms.h"

namespace {

constexpr int kDepth = 1;
constexpr int kBlue = 2, kGreen = 3, kRed = 4;
constexpr int32_t kWholeMask = ~0xFF;  // drops the 8 fraction bits of a 24.8 value

// The span sees each colour as a whole number: the edge's fraction is
// dropped at every row, and the span restarts from whole x 256. Its clip
// advance keeps only the whole part too, floored (toward minus infinity).
struct GouraudRule : DefaultFillRule {
  static int32_t SpanEntry(int i, int32_t q) { return i >= kBlue ? (q & kWholeMask) : q; }
  static int32_t ClipAdvance(int i, int32_t value, int32_t step, int32_t n) {
    if (i < kBlue) return AdvanceFixed(value, step, n);
    return WrapAdd32(value, WrapMul32(step, n) & kWholeMask);
  }
};

// A channel's byte: its whole part, clamped. It leaves 0..255 only after a
// left clip has floored it below 0 or after wrapped (extreme-zoom) values.
inline uint32_t ChannelByte(int32_t v) {
  const int32_t whole = v >> 8;
  return whole < 0 ? 0u : whole > 255 ? 255u : static_cast<uint32_t>(whole);
}

// The scalar rule from offset k on: the whole span of the scalar form, the
// pixels after the last group of the grouped ones.
inline void FillGouraudTail(const GouraudSpan& span, int32_t k, uint32_t* color, int32_t* depth) {
  int32_t z = AdvanceFixed(span.value[kDepth], span.step[kDepth], k);
  int32_t b = AdvanceFixed(span.value[kBlue], span.step[kBlue], k);
  int32_t g = AdvanceFixed(span.value[kGreen], span.step[kGreen], k);
  int32_t r = AdvanceFixed(span.value[kRed], span.step[kRed], k);
  for (; k < span.count; ++k) {
    if (z < depth[k]) {
      depth[k] = z;
      color[k] = ChannelByte(b) | ChannelByte(g) << 8 | ChannelByte(r) << 16 | 0xFF000000u;
    }
    z = WrapAdd32(z, span.step[kDepth]);
    b = WrapAdd32(b, span.step[kBlue]);
    g = WrapAdd32(g, span.step[kGreen]);
    r = WrapAdd32(r, span.step[kRed]);
  }
}

#if ORBIS_HAVE_AVX2
// Eight pixels of a span; only lanes set in `valid` may be written.
ORBIS_TARGET_AVX2 inline void GouraudGroupAvx2(simd::avx2::I32x8 z, simd::avx2::I32x8 b, simd::avx2::I32x8 g,
                                               simd::avx2::I32x8 r, simd::avx2::I32x8 valid,
                                               simd::avx2::I32x8 fourth, uint32_t* color, int32_t* depth) {
  using namespace simd::avx2;
  const I32x8 stored = Load(depth);
  const I32x8 pass = And(LessThan(z, stored), valid);
  if (LaneBits(pass) == 0) return;
  Store(depth, Select(pass, z, stored));
  const I32x8 pixels = PackPixels(ShiftRightArith<8>(b), ShiftRightArith<8>(g), ShiftRightArith<8>(r), fourth);
  Store(color, Select(pass, pixels, Load(color)));
}
#endif

using GouraudSpanLoop = void (*)(const GouraudSpan&, ColorBuffer&, DepthBuffer&);

// Steps 3 to 7 of the triangle with one pixel loop for every row.
template <GouraudSpanLoop kFill>
inline void WalkGouraudTriangle(const SetupVertex<kGouraudValues> corner[3], ColorBuffer& color,
                                DepthBuffer& depth, RowBand band) {
  WalkEdges<kGouraudValues, GouraudRule>(
      corner, band, [&](int32_t row, const GouraudEnd& longEnd, const GouraudEnd& shortEnd) {
        GouraudSpan span;
        if (SetupSpan<kGouraudValues, GouraudRule>(row, longEnd, shortEnd, span)) kFill(span, color, depth);
      });
}

void WalkGouraudTriangleScalar(const SetupVertex<kGouraudValues> corner[3], ColorBuffer& color, DepthBuffer& depth,
                               RowBand band);
void WalkGouraudTriangleSse41(const SetupVertex<kGouraudValues> corner[3], ColorBuffer& color, DepthBuffer& depth,
                              RowBand band);
void WalkGouraudTriangleAvx2(const SetupVertex<kGouraudValues> corner[3], ColorBuffer& color, DepthBuffer& depth,
                             RowBand band);

}  // namespace

void FillGouraudSpanScalar(const GouraudSpan& span, ColorBuffer& color, DepthBuffer& depth) {
  const int32_t start = span.row * kScreenWidth + span.left;
  FillGouraudTail(span, 0, color.pixels + start, depth.cells + start);
}

ORBIS_TARGET_SSE41 void FillGouraudSpanSse41(const GouraudSpan& span, ColorBuffer& color, DepthBuffer& depth) {
  using namespace simd;
  const int32_t start = span.row * kScreenWidth + span.left;
  uint32_t* const c = color.pixels + start;
  int32_t* const zs = depth.cells + start;
  I32x4 z = Ramp(span.value[kDepth], span.step[kDepth]);
  I32x4 b = Ramp(span.value[kBlue], span.step[kBlue]);
  I32x4 g = Ramp(span.value[kGreen], span.step[kGreen]);
  I32x4 r = Ramp(span.value[kRed], span.step[kRed]);
  const I32x4 stepZ = Splat(WrapMul32(span.step[kDepth], 4));
  const I32x4 stepB = Splat(WrapMul32(span.step[kBlue], 4));
  const I32x4 stepG = Splat(WrapMul32(span.step[kGreen], 4));
  const I32x4 stepR = Splat(WrapMul32(span.step[kRed], 4));
  const I32x4 fourth = Splat(255);
  int32_t k = 0;
  for (; k + 4 <= span.count; k += 4) {
    const I32x4 stored = Load(zs + k);
    const I32x4 pass = LessThan(z, stored);
    if (LaneBits(pass) != 0) {
      Store(zs + k, Select(pass, z, stored));
      const I32x4 pixels =
          PackPixels(ShiftRightArith<8>(b), ShiftRightArith<8>(g), ShiftRightArith<8>(r), fourth);
      Store(c + k, Select(pass, pixels, Load(c + k)));
    }
    z = Add(z, stepZ);
    b = Add(b, stepB);
    g = Add(g, stepG);
    r = Add(r, stepR);
  }
  FillGouraudTail(span, k, c, zs);
}

#if ORBIS_HAVE_AVX2
ORBIS_TARGET_AVX2 void FillGouraudSpanAvx2(const GouraudSpan& span, ColorBuffer& color, DepthBuffer& depth) {
  using namespace simd::avx2;
  const int32_t start = span.row * kScreenWidth + span.left;
  uint32_t* const c = color.pixels + start;
  int32_t* const zs = depth.cells + start;
  I32x8 z = Ramp(span.value[kDepth], span.step[kDepth]);
  I32x8 b = Ramp(span.value[kBlue], span.step[kBlue]);
  I32x8 g = Ramp(span.value[kGreen], span.step[kGreen]);
  I32x8 r = Ramp(span.value[kRed], span.step[kRed]);
  const I32x8 stepZ = Splat(WrapMul32(span.step[kDepth], 8));
  const I32x8 stepB = Splat(WrapMul32(span.step[kBlue], 8));
  const I32x8 stepG = Splat(WrapMul32(span.step[kGreen], 8));
  const I32x8 stepR = Splat(WrapMul32(span.step[kRed], 8));
  const I32x8 fourth = Splat(255);
  // Whole groups of eight, then one group whose lanes past the span's end
  // are masked off (their cells are read and written back unchanged), so no
  // pixel runs alone, except where that group would pass the row's end.
  int32_t k = 0;
  for (; k + 8 <= span.count; k += 8) {
    GouraudGroupAvx2(z, b, g, r, Splat(-1), fourth, c + k, zs + k);
    z = Add(z, stepZ);
    b = Add(b, stepB);
    g = Add(g, stepG);
    r = Add(r, stepR);
  }
  if (k == span.count) return;
  if (GroupFitsRow(span, k, 8))
    GouraudGroupAvx2(z, b, g, r, LanesBefore(span.count - k), fourth, c + k, zs + k);
  else
    FillGouraudTail(span, k, c, zs);
}
#else
// (Only the four lanes of WebAssembly: never entered there.)
void FillGouraudSpanAvx2(const GouraudSpan& span, ColorBuffer& color, DepthBuffer& depth) {
  FillGouraudSpanSse41(span, color, depth);
}
#endif

bool SetupGouraudSpan(int32_t row, const GouraudEnd& longEnd, const GouraudEnd& shortEnd, GouraudSpan& span) {
  return SetupSpan<kGouraudValues, GouraudRule>(row, longEnd, shortEnd, span);
}

void DrawGouraudSpan(int32_t row, const GouraudEnd& longEnd, const GouraudEnd& shortEnd, ColorBuffer& color,
                     DepthBuffer& depth) {
  GouraudSpan span;
  if (SetupGouraudSpan(row, longEnd, shortEnd, span))
    CallForm<FillGouraudSpanScalar, FillGouraudSpanSse41, FillGouraudSpanAvx2>(simd::WidestSpanForm(), span, color,
                                                                               depth);
}

void DrawGouraudTriangle(const ScreenVertex v[3], const ShadeColor shade[3], ColorBuffer& color,
                         DepthBuffer& depth, RowBand band) {
  DrawGouraudTriangleAs(simd::WidestSpanForm(), v, shade, color, depth, band);
}

void DrawGouraudTriangleAs(simd::SpanForm form, const ScreenVertex v[3], const ShadeColor shade[3],
                           ColorBuffer& color, DepthBuffer& depth, RowBand band) {
  SetupVertex<kGouraudValues> corner[3];
  for (int i = 0; i < 3; ++i) {
    corner[i] = {v[i].y,
                 {v[i].x, v[i].depth, static_cast<int16_t>(shade[i].blue), static_cast<int16_t>(shade[i].green),
                  static_cast<int16_t>(shade[i].red)}};
  }
  SortByRow(corner);
  if (IsTriviallyRejected(corner)) return;
  CallForm<WalkGouraudTriangleScalar, WalkGouraudTriangleSse41, WalkGouraudTriangleAvx2>(form, corner, color, depth,
                                                                                         band);
}

namespace {

// Each walk is one function with its pixel loop inlined (flatten): no call
// per row, and the loop's constants stay in registers across rows.
__attribute__((flatten)) void WalkGouraudTriangleScalar(const SetupVertex<kGouraudValues> corner[3],
                                                        ColorBuffer& color, DepthBuffer& depth, RowBand band) {
  WalkGouraudTriangle<FillGouraudSpanScalar>(corner, color, depth, band);
}

ORBIS_TARGET_SSE41 __attribute__((flatten)) void WalkGouraudTriangleSse41(const SetupVertex<kGouraudValues> corner[3],
                                                                          ColorBuffer& color, DepthBuffer& depth,
                                                                          RowBand band) {
  WalkGouraudTriangle<FillGouraudSpanSse41>(corner, color, depth, band);
}

ORBIS_TARGET_AVX2 __attribute__((flatten)) void WalkGouraudTriangleAvx2(const SetupVertex<kGouraudValues> corner[3],
                                                                        ColorBuffer& color, DepthBuffer& depth,
                                                                        RowBand band) {
  WalkGouraudTriangle<FillGouraudSpanAvx2>(corner, color, depth, band);
}

}  // namespace
