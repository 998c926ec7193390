// Render mode 5: each pixel nearer than the depth already there takes the
// texture's texel at its (u, v), each byte multiplied by the interpolated
// colour's (floor(t x c / 256), fourth byte 0). Edge x, depth, the three
// colours and u, v are 24.8; the colours keep their fractions into the span.
#include "render/modulated_triangle.h"

#include <algorithm>

#include "render/modulated_span.h"
#include "render/span_forms.h"
#include "render/span_lanes.h"

namespace {

// A channel that runs past 0..255 (only after the left clip's floor, or with
// wrapped values) gives the nearer bound, as the grouped narrowing does.
uint32_t ShadeByte(int32_t channel) { return static_cast<uint32_t>(std::clamp(FloorFixed(channel), 0, 255)); }

// Each texel byte times its colour byte, floor(t x c / 256); the fourth byte is 0.
uint32_t ModulateTexel(uint32_t texel, int32_t blue, int32_t green, int32_t red) {
  // A texel byte of 200 under colour 128 gives 25600 / 256 = 100. Under 255 it gives 199, so even
  // the brightest colour darkens a non-zero byte by one.
  const uint32_t b = MultiplyColorBytes(texel & 0xFF, ShadeByte(blue));
  const uint32_t g = MultiplyColorBytes((texel >> 8) & 0xFF, ShadeByte(green));
  const uint32_t r = MultiplyColorBytes((texel >> 16) & 0xFF, ShadeByte(red));
  // Each product is at most 254, so the three bytes cannot overlap. The texel's own fourth byte is
  // never used.
  return b | (g << 8) | (r << 16);
}

// The six quantities of a group, lane by lane.
struct ModulatedLanes4 {
  // All six are raw 24.8 values for neighbouring columns, lane i for pixels[i]. Colours are
  // reduced to whole numbers only at packing.
  simd::I32x4 z, blue, green, red, u, v;
};

// One group of pixels; `inside` masks off the lanes past the span's end. The
// saturating narrowing of PackPixels clamps each channel as ShadeByte does.
ORBIS_TARGET_SSE41 inline void FillModulatedGroupSse41(uint32_t* pixels, int32_t* cells, simd::I32x4 inside,
                                                       const ModulatedLanes4& l, const Image32& texture) {
  using namespace simd;
  // Four cells are read even when `inside` closes some lanes, so four columns must exist from this
  // address on.
  const I32x4 stored = Load(cells);
  const I32x4 pass = And(inside, LessThan(l.z, stored));
  // Leaving here spares a wholly hidden group the texture reads, the costliest part to do for
  // nothing.
  if (LaneBits(pass) == 0) return;
  // The lookup is given no mask, so it also gets the u, v of lanes that failed or lie past the
  // span's end. Their indexes must be as readable as those of visible pixels.
  const I32x4 texel = ReadTexels4(texture, TexelIndex4(l.u, l.v));
  // The zero fourth channel makes the product's fourth byte 0 whatever the texel holds, matching
  // ModulateTexel.
  const I32x4 shade = PackPixels(ShiftRightArith<kFrac24_8>(l.blue), ShiftRightArith<kFrac24_8>(l.green),
                                 ShiftRightArith<kFrac24_8>(l.red), Zero());
  Store(pixels, Select(pass, MultiplyTexels(texel, shade), Load(pixels)));
  // Failed lanes get their old depth back. `pass` and `stored` were taken before either store, so
  // the colour store above does not affect this one.
  Store(cells, Select(pass, l.z, stored));
}

#if ORBIS_HAVE_AVX2
// The eight-lane counterpart of ModulatedLanes4.
struct ModulatedLanes8 {
  simd::avx2::I32x8 z, blue, green, red, u, v;
};

ORBIS_TARGET_AVX2 inline void FillModulatedGroupAvx2(uint32_t* pixels, int32_t* cells, simd::avx2::I32x8 inside,
                                                     const ModulatedLanes8& l, const Image32& texture) {
  using namespace simd::avx2;
  const I32x8 stored = Load(cells);
  // Strictly nearer, as in the other forms, so of two faces at equal depth the first one drawn
  // keeps the pixel.
  const I32x8 pass = And(inside, LessThan(l.z, stored));
  if (LaneBits(pass) == 0) return;
  const I32x8 texel = ReadTexels8(texture, TexelIndex8(l.u, l.v));
  // The shift leaves whole numbers for PackPixels to clamp: -256 becomes -1 and then 0, 0x12000
  // becomes 288 and then 255.
  const I32x8 shade = PackPixels(ShiftRightArith<kFrac24_8>(l.blue), ShiftRightArith<kFrac24_8>(l.green),
                                 ShiftRightArith<kFrac24_8>(l.red), Zero());
  Store(pixels, Select(pass, MultiplyTexels(texel, shade), Load(pixels)));
  Store(cells, Select(pass, l.z, stored));
}
#endif

}  // namespace

void FillModulatedSpanScalar(const ModulatedSpan& span, const Image32& texture, ColorBuffer& color,
                             DepthBuffer& depth) {
  // One row-major index addresses the same pixel in colour and depth.
  const int32_t first = span.row * kScreenWidth + span.left;
  uint32_t* const pixels = color.pixels + first;
  int32_t* const cells = depth.cells + first;
  // A working copy, since the span is const and its start values must stay intact. Entry 0 is x,
  // which comes along but is not used.
  int32_t q[kModulatedCount];
  std::copy(span.value, span.value + kModulatedCount, q);
  for (int32_t k = 0; k < span.count; ++k) {
    if (q[kModulatedDepth] < cells[k]) {
      cells[k] = q[kModulatedDepth];
      // The texel is looked up only for a pixel that passed, unlike the grouped forms, which look
      // up whole groups.
      const uint32_t texel = texture.texels[TexelIndex(q[kModulatedU], q[kModulatedV])];
      pixels[k] = ModulateTexel(texel, q[kModulatedBlue], q[kModulatedGreen], q[kModulatedRed]);
    }
    // Starts at 1 because the column is counted by k, not by x. It runs for hidden pixels too, or
    // the next visible one would get the wrong colour and texel.
    for (int i = 1; i < kModulatedCount; ++i) q[i] = WrapAdd32(q[i], span.step[i]);
  }
}

[[gnu::flatten]] ORBIS_TARGET_SSE41 void FillModulatedSpanSse41(const ModulatedSpan& span, const Image32& texture, ColorBuffer& color,
                                               DepthBuffer& depth) {
  using namespace simd;
  const int32_t first = span.row * kScreenWidth + span.left;
  uint32_t* const pixels = color.pixels + first;
  int32_t* const cells = depth.cells + first;
  const int32_t* q = span.value;
  const int32_t* d = span.step;
  // Each ramp gives four neighbouring pixels: u of 0x0200 with step 0x40 gives 2, 2.25, 2.5 and
  // 2.75.
  ModulatedLanes4 l = {Ramp(q[kModulatedDepth], d[kModulatedDepth]), Ramp(q[kModulatedBlue], d[kModulatedBlue]),
                       Ramp(q[kModulatedGreen], d[kModulatedGreen]), Ramp(q[kModulatedRed], d[kModulatedRed]),
                       Ramp(q[kModulatedU], d[kModulatedU]),         Ramp(q[kModulatedV], d[kModulatedV])};
  // Four single steps in one, wrapping, so every lane stays bit for bit on the scalar sequence
  // however far the span runs.
  const ModulatedLanes4 step = {Splat(WrapMul32(d[kModulatedDepth], 4)), Splat(WrapMul32(d[kModulatedBlue], 4)),
                                Splat(WrapMul32(d[kModulatedGreen], 4)), Splat(WrapMul32(d[kModulatedRed], 4)),
                                Splat(WrapMul32(d[kModulatedU], 4)),     Splat(WrapMul32(d[kModulatedV], 4))};
  int32_t k = 0;
  // Whole groups only: a count of 11 runs k = 0 and 4 and leaves 3 pixels for the tail.
  for (; k + 4 <= span.count; k += 4) {
    FillModulatedGroupSse41(pixels + k, cells + k, Splat(-1), l, texture);
    l = {Add(l.z, step.z),     Add(l.blue, step.blue), Add(l.green, step.green),
         Add(l.red, step.red), Add(l.u, step.u),       Add(l.v, step.v)};
  }
  if (k == span.count) return;
  // The masked group loads and stores four columns even for one pixel, so it is allowed only where
  // they lie within the row. Otherwise the scalar loop takes the rest from pixel k.
  if (GroupFitsRow(span, k, 4))
    FillModulatedGroupSse41(pixels + k, cells + k, LanesBefore(span.count - k), l, texture);
  else
    FillModulatedSpanScalar(SpanFrom(span, k), texture, color, depth);
}

#if ORBIS_HAVE_AVX2
[[gnu::flatten]] ORBIS_TARGET_AVX2 void FillModulatedSpanAvx2(const ModulatedSpan& span, const Image32& texture, ColorBuffer& color,
                                             DepthBuffer& depth) {
  using namespace simd::avx2;
  const int32_t first = span.row * kScreenWidth + span.left;
  uint32_t* const pixels = color.pixels + first;
  int32_t* const cells = depth.cells + first;
  const int32_t* q = span.value;
  const int32_t* d = span.step;
  ModulatedLanes8 l = {Ramp(q[kModulatedDepth], d[kModulatedDepth]), Ramp(q[kModulatedBlue], d[kModulatedBlue]),
                       Ramp(q[kModulatedGreen], d[kModulatedGreen]), Ramp(q[kModulatedRed], d[kModulatedRed]),
                       Ramp(q[kModulatedU], d[kModulatedU]),         Ramp(q[kModulatedV], d[kModulatedV])};
  // The stride must match the lane count: with 4 here, successive groups would repeat half of the
  // previous group's values.
  const ModulatedLanes8 step = {Splat(WrapMul32(d[kModulatedDepth], 8)), Splat(WrapMul32(d[kModulatedBlue], 8)),
                                Splat(WrapMul32(d[kModulatedGreen], 8)), Splat(WrapMul32(d[kModulatedRed], 8)),
                                Splat(WrapMul32(d[kModulatedU], 8)),     Splat(WrapMul32(d[kModulatedV], 8))};
  int32_t k = 0;
  for (; k + 8 <= span.count; k += 8) {
    FillModulatedGroupAvx2(pixels + k, cells + k, Splat(-1), l, texture);
    l = {Add(l.z, step.z),     Add(l.blue, step.blue), Add(l.green, step.green),
         Add(l.red, step.red), Add(l.u, step.u),       Add(l.v, step.v)};
  }
  if (k == span.count) return;
  // With a count of 11, three pixels remain and LanesBefore(3) opens lanes 0 to 2; five more
  // columns must still exist in the row.
  if (GroupFitsRow(span, k, 8))
    FillModulatedGroupAvx2(pixels + k, cells + k, LanesBefore(span.count - k), l, texture);
  else
    FillModulatedSpanScalar(SpanFrom(span, k), texture, color, depth);
}
#else
// Stands in where the build has no AVX2, so that a request for the eight-lane form still draws the
// same pixels four at a time.
void FillModulatedSpanAvx2(const ModulatedSpan& span, const Image32& texture, ColorBuffer& color, DepthBuffer& depth) {
  FillModulatedSpanSse41(span, texture, color, depth);
}
#endif

void DrawModulatedSpan(int32_t row, const ModulatedEnd& longEnd, const ModulatedEnd& shortEnd, const Image32& texture,
                       ColorBuffer& color, DepthBuffer& depth) {
  // The texture goes last here, after the buffers, although the span loops take it right after the
  // span.
  DrawSpanAs<kModulatedCount, ModulatedRule, FillModulatedSpanScalar, FillModulatedSpanSse41, FillModulatedSpanAvx2>(
      simd::WidestSpanForm(), row, longEnd, shortEnd, color, depth, texture);
}

void DrawModulatedTriangleAs(simd::SpanForm form, const ScreenVertex v[3], const TexCoord tex[3],
                             const ShadeColor shade[3], const Image32& texture, ColorBuffer& color, DepthBuffer& depth,
                             RowBand band) {
  // The order after y and x must be that of ModulatedQuantity. ModulatedRule reads colours and u,
  // v as unsigned 16-bit, so a u of 40000 enters as 40000 and not as -25536.
  SetupVertex<kModulatedCount> corner[3];
  for (int i = 0; i < 3; ++i)
    PutSetupVertex(corner[i], v[i].y, v[i].x, v[i].depth, shade[i].blue, shade[i].green, shade[i].red, tex[i].u,
                   tex[i].v);
  // The form picks only the pixel loop. The edge walk and ModulatedRule are shared by all three,
  // and the colours enter the span with their fractions.
  DrawFaceAs<FaceOrder::kSpansFirst, kModulatedCount, ModulatedRule, FillModulatedSpanScalar, FillModulatedSpanSse41,
             FillModulatedSpanAvx2>(form, corner, band, color, depth, texture);
}

void DrawModulatedTriangle(const ScreenVertex v[3], const TexCoord tex[3], const ShadeColor shade[3],
                           const Image32& texture, ColorBuffer& color, DepthBuffer& depth, RowBand band) {
  DrawModulatedTriangleAs(simd::WidestSpanForm(), v, tex, shade, texture, color, depth, band);
}
