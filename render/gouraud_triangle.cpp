// Render mode 1: blue, green and red interpolated from the vertex colours,
// each pixel taking the whole part of each (clamped to a byte) where it is
// nearer than the depth already there. Edge x, depth and the three colours
// are 24.8; the span starts each colour from its whole part.
#include "render/gouraud_triangle.h"

#include "render/gouraud_span.h"
#include "render/span_forms.h"
#include "render/span_lanes.h"

namespace {

// Or-ed into each pixel the scalar loop writes. The grouped loops get the same top byte from the
// Splat(255) they hand to PackPixels, so the two must change together.
constexpr uint32_t kFourthByte = 0xFF000000u;

// A channel's byte: its whole part, clamped. It leaves 0..255 only after a
// left clip has floored it below 0 or after wrapped (extreme-zoom) values.
inline uint32_t ChannelByte(int32_t v) {
  // In 24.8, 0x7F80 is 127.5 and gives 127; -1 floors to -1 and gives 0; 0x10000 is 256 and gives
  // 255.
  const int32_t whole = FloorFixed(v);
  return whole < 0 ? 0u : whole > 255 ? 255u : static_cast<uint32_t>(whole);
}

// The four quantities of a group, lane by lane.
struct GouraudLanes4 {
  // Lane i belongs to pixels[i] and cells[i]. The colours stay in 24.8 here and are shifted only
  // when packed, so their fractions keep adding up from group to group.
  simd::I32x4 z, blue, green, red;
};

// One group of pixels; `inside` masks off the lanes past the span's end.
// The saturating narrowing of PackPixels clamps each channel as ChannelByte does.
ORBIS_TARGET_SSE41 inline void FillGouraudGroupSse41(uint32_t* pixels, int32_t* cells, simd::I32x4 inside,
                                                     const GouraudLanes4& l) {
  using namespace simd;
  // Reads four whole cells whatever `inside` says, so the caller must know that four columns exist
  // from here on.
  const I32x4 stored = Load(cells);
  // The comparison is strict: at equal depth the pixel already drawn stays, as in the scalar loop.
  const I32x4 pass = And(inside, LessThan(l.z, stored));
  if (LaneBits(pass) == 0) return;
  // All four cells are written; a lane that failed gets back the value just loaded, which keeps
  // columns past the span's end unchanged.
  Store(cells, Select(pass, l.z, stored));
  // The shift must come before the narrowing: 0x8000 (128.0) unshifted would saturate to 255
  // instead of giving 128.
  const I32x4 shaded = PackPixels(ShiftRightArith<kFrac24_8>(l.blue), ShiftRightArith<kFrac24_8>(l.green),
                                  ShiftRightArith<kFrac24_8>(l.red), Splat(255));
  Store(pixels, Select(pass, shaded, Load(pixels)));
}

#if ORBIS_HAVE_AVX2
// The eight-lane counterpart of GouraudLanes4, again raw 24.8 values with lane i for column i of
// the group.
struct GouraudLanes8 {
  simd::avx2::I32x8 z, blue, green, red;
};

ORBIS_TARGET_AVX2 inline void FillGouraudGroupAvx2(uint32_t* pixels, int32_t* cells, simd::avx2::I32x8 inside,
                                                   const GouraudLanes8& l) {
  using namespace simd::avx2;
  const I32x8 stored = Load(cells);
  const I32x8 pass = And(inside, LessThan(l.z, stored));
  // With no lane passing, both stores and the colour packing are skipped.
  if (LaneBits(pass) == 0) return;
  Store(cells, Select(pass, l.z, stored));
  const I32x8 shaded = PackPixels(ShiftRightArith<kFrac24_8>(l.blue), ShiftRightArith<kFrac24_8>(l.green),
                                  ShiftRightArith<kFrac24_8>(l.red), Splat(255));
  Store(pixels, Select(pass, shaded, Load(pixels)));
}
#endif

}  // namespace

void FillGouraudSpanScalar(const GouraudSpan& span, ColorBuffer& color, DepthBuffer& depth) {
  // Both buffers are row-major with the same width, so one index serves colour and depth.
  const int32_t first = span.row * kScreenWidth + span.left;
  uint32_t* const pixels = color.pixels + first;
  int32_t* const cells = depth.cells + first;
  int32_t z = span.value[kGouraudDepth], blue = span.value[kGouraudBlue];
  int32_t green = span.value[kGouraudGreen], red = span.value[kGouraudRed];
  for (int32_t k = 0; k < span.count; ++k) {
    if (z < cells[k]) {
      cells[k] = z;
      pixels[k] = ChannelByte(blue) | ChannelByte(green) << 8 | ChannelByte(red) << 16 | kFourthByte;
    }
    // The steps run for hidden pixels too, since the values belong to the column. They wrap modulo
    // 2^32 so that the lane additions give the same bits.
    z = WrapAdd32(z, span.step[kGouraudDepth]);
    blue = WrapAdd32(blue, span.step[kGouraudBlue]);
    green = WrapAdd32(green, span.step[kGouraudGreen]);
    red = WrapAdd32(red, span.step[kGouraudRed]);
  }
}

[[gnu::flatten]] ORBIS_TARGET_SSE41 void FillGouraudSpanSse41(const GouraudSpan& span, ColorBuffer& color, DepthBuffer& depth) {
  using namespace simd;
  const int32_t first = span.row * kScreenWidth + span.left;
  uint32_t* const pixels = color.pixels + first;
  int32_t* const cells = depth.cells + first;
  const int32_t* q = span.value;
  const int32_t* d = span.step;
  // Lanes start one pixel apart: blue 0x1000 with step 0x80 gives 16, 16.5, 17, 17.5, hence bytes
  // 16, 16, 17, 17.
  GouraudLanes4 l = {Ramp(q[kGouraudDepth], d[kGouraudDepth]), Ramp(q[kGouraudBlue], d[kGouraudBlue]),
                     Ramp(q[kGouraudGreen], d[kGouraudGreen]), Ramp(q[kGouraudRed], d[kGouraudRed])};
  // A group moves each lane four pixels on. Because product and sums wrap, lane i after g groups
  // equals the scalar value after 4g + i single steps.
  const GouraudLanes4 step = {Splat(WrapMul32(d[kGouraudDepth], 4)), Splat(WrapMul32(d[kGouraudBlue], 4)),
                              Splat(WrapMul32(d[kGouraudGreen], 4)), Splat(WrapMul32(d[kGouraudRed], 4))};
  int32_t k = 0;
  for (; k + 4 <= span.count; k += 4) {
    FillGouraudGroupSse41(pixels + k, cells + k, Splat(-1), l);
    l = {Add(l.z, step.z), Add(l.blue, step.blue), Add(l.green, step.green), Add(l.red, step.red)};
  }
  if (k == span.count) return;
  // A count of 10 leaves 2 pixels after two groups, and LanesBefore(2) opens lanes 0 and 1. The
  // masked group still touches four columns, so near the row's end the scalar loop finishes from
  // pixel k.
  if (GroupFitsRow(span, k, 4))
    FillGouraudGroupSse41(pixels + k, cells + k, LanesBefore(span.count - k), l);
  else
    FillGouraudSpanScalar(SpanFrom(span, k), color, depth);
}

#if ORBIS_HAVE_AVX2
[[gnu::flatten]] ORBIS_TARGET_AVX2 void FillGouraudSpanAvx2(const GouraudSpan& span, ColorBuffer& color, DepthBuffer& depth) {
  using namespace simd::avx2;
  const int32_t first = span.row * kScreenWidth + span.left;
  uint32_t* const pixels = color.pixels + first;
  int32_t* const cells = depth.cells + first;
  const int32_t* q = span.value;
  const int32_t* d = span.step;
  GouraudLanes8 l = {Ramp(q[kGouraudDepth], d[kGouraudDepth]), Ramp(q[kGouraudBlue], d[kGouraudBlue]),
                     Ramp(q[kGouraudGreen], d[kGouraudGreen]), Ramp(q[kGouraudRed], d[kGouraudRed])};
  // Eight pixels per group, so eight times the step, wrapped as above.
  const GouraudLanes8 step = {Splat(WrapMul32(d[kGouraudDepth], 8)), Splat(WrapMul32(d[kGouraudBlue], 8)),
                              Splat(WrapMul32(d[kGouraudGreen], 8)), Splat(WrapMul32(d[kGouraudRed], 8))};
  int32_t k = 0;
  for (; k + 8 <= span.count; k += 8) {
    FillGouraudGroupAvx2(pixels + k, cells + k, Splat(-1), l);
    l = {Add(l.z, step.z), Add(l.blue, step.blue), Add(l.green, step.green), Add(l.red, step.red)};
  }
  if (k == span.count) return;
  // Up to seven pixels remain. They take one masked group if eight columns fit in the row,
  // otherwise the scalar loop.
  if (GroupFitsRow(span, k, 8))
    FillGouraudGroupAvx2(pixels + k, cells + k, LanesBefore(span.count - k), l);
  else
    FillGouraudSpanScalar(SpanFrom(span, k), color, depth);
}
#else
// Keeps the name defined in builds without AVX2, since the dispatch templates below take all three
// forms as arguments.
void FillGouraudSpanAvx2(const GouraudSpan& span, ColorBuffer& color, DepthBuffer& depth) {
  FillGouraudSpanSse41(span, color, depth);
}
#endif

void DrawGouraudSpan(int32_t row, const GouraudEnd& longEnd, const GouraudEnd& shortEnd, ColorBuffer& color,
                     DepthBuffer& depth) {
  DrawSpanAs<kGouraudCount, GouraudRule, FillGouraudSpanScalar, FillGouraudSpanSse41, FillGouraudSpanAvx2>(
      simd::WidestSpanForm(), row, longEnd, shortEnd, color, depth);
}

void DrawGouraudTriangleAs(simd::SpanForm form, const ScreenVertex v[3], const ShadeColor shade[3], ColorBuffer& color,
                           DepthBuffer& depth, RowBand band) {
  // The values after y and x must follow the order of GouraudQuantity, because the span loops
  // fetch them by those indexes.
  SetupVertex<kGouraudCount> corner[3];
  for (int i = 0; i < 3; ++i)
    PutSetupVertex(corner[i], v[i].y, v[i].x, v[i].depth, shade[i].blue, shade[i].green, shade[i].red);
  // GouraudRule makes the colours drop their fractions at each row's start, while depth keeps its
  // own.
  DrawFaceAs<FaceOrder::kRowByRow, kGouraudCount, GouraudRule, FillGouraudSpanScalar, FillGouraudSpanSse41,
             FillGouraudSpanAvx2>(form, corner, band, color, depth);
}

void DrawGouraudTriangle(const ScreenVertex v[3], const ShadeColor shade[3], ColorBuffer& color, DepthBuffer& depth,
                         RowBand band) {
  DrawGouraudTriangleAs(simd::WidestSpanForm(), v, shade, color, depth, band);
}
