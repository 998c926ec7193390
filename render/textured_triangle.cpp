// Render modes 2 and 4: each pixel nearer than the depth already there takes
// the image's texel at its (u, v) unchanged. Edge x, u, v and depth are 24.8,
// u and v stepping across a span by reciprocal slopes; the texel address
// wraps within the image (texel_address.h).
#include "render/textured_triangle.h"

#include "render/span_forms.h"
#include "render/span_lanes.h"
#include "render/textured_span.h"

namespace {

// Such a face would draw no pixel anyway; the test only saves its walk.
bool LiesBelowAndRightOfScreen(const ScreenVertex v[3]) {
  // One corner above the bottom edge or left of the right edge is enough to keep the face, so a
  // face wholly below the screen that reaches left of its right edge still goes on to the walk.
  for (int i = 0; i < 3; ++i)
    if (v[i].y < kScreenHeight || v[i].x < kScreenWidth) return false;
  return true;
}

// The face is skipped, not clipped, when one corner's coordinates leave the
// image; inside it, interpolation cannot leave the range of the corners.
bool HasCoordinatesInsideImage(const TexCoord coord[3]) {
  // Bounds are in whole texels, 0 to kMapSize - 1. A corner at exactly kMapSize already drops the
  // whole face.
  for (int i = 0; i < 3; ++i)
    if (coord[i].u < 0 || coord[i].u >= kMapSize || coord[i].v < 0 || coord[i].v >= kMapSize) return false;
  return true;
}

// The three quantities of a group, lane by lane.
struct TexturedLanes4 {
  simd::I32x4 u, v, z;
};

// One group of pixels; `inside` masks off the lanes past the span's end.
ORBIS_TARGET_SSE41 inline void FillTexturedGroupSse41(uint32_t* pixels, int32_t* cells, simd::I32x4 inside,
                                                      const TexturedLanes4& l, const Image32& image) {
  using namespace simd;
  // The old depths serve twice: for the test, and as the values written back to lanes that fail
  // it. All four cells are loaded and stored whatever the mask, so the caller must make sure they
  // belong to this row.
  const I32x4 stored = Load(cells);
  // The test is strict, as in the scalar loop: at equal depth the pixel drawn earlier stays.
  const I32x4 pass = And(inside, LessThan(l.z, stored));
  // A wholly hidden group ends here, before any texel read or store.
  if (LaneBits(pass) == 0) return;
  Store(pixels, Select(pass, ReadTexels4(image, TexelIndex4(l.u, l.v)), Load(pixels)));
  Store(cells, Select(pass, l.z, stored));
}

#if ORBIS_HAVE_AVX2
struct TexturedLanes8 {
  simd::avx2::I32x8 u, v, z;
};

// The eight-lane twin of FillTexturedGroupSse41, with the same strict depth test and the same
// write-back of failing lanes, here over eight cells.
ORBIS_TARGET_AVX2 inline void FillTexturedGroupAvx2(uint32_t* pixels, int32_t* cells, simd::avx2::I32x8 inside,
                                                    const TexturedLanes8& l, const Image32& image) {
  using namespace simd::avx2;
  const I32x8 stored = Load(cells);
  const I32x8 pass = And(inside, LessThan(l.z, stored));
  if (LaneBits(pass) == 0) return;
  Store(pixels, Select(pass, ReadTexels8(image, TexelIndex8(l.u, l.v)), Load(pixels)));
  Store(cells, Select(pass, l.z, stored));
}
#endif

}  // namespace

// The rule the wide forms must match bit for bit. They also call it for short spans and for a tail
// too close to the row's end. It checks no bounds, so the span must already be clipped; a count of
// zero draws nothing.
void FillTexturedSpanScalar(const TexturedSpan& span, const Image32& image, ColorBuffer& color, DepthBuffer& depth) {
  const int32_t first = span.row * kScreenWidth + span.left;
  uint32_t* const pixels = color.pixels + first;
  int32_t* const cells = depth.cells + first;
  int32_t u = span.value[kTexturedU], v = span.value[kTexturedV], z = span.value[kTexturedDepth];
  for (int32_t k = 0; k < span.count; ++k) {
    if (z < cells[k]) {
      cells[k] = z;
      // With u = 896 (3.5) and v = 512 (2.0) the floors are column 3 and row 2, giving texel 2 x
      // 512 + 3 = 1027.
      pixels[k] = image.texels[TexelIndex(u, v)];
    }
    // Hidden pixels step too, since the values belong to the position in the span. Sums wrap at 32
    // bits, which keeps overflow defined and equal to the lanes' arithmetic.
    u = WrapAdd32(u, span.step[kTexturedU]);
    v = WrapAdd32(v, span.step[kTexturedV]);
    z = WrapAdd32(z, span.step[kTexturedDepth]);
  }
}

[[gnu::flatten]] ORBIS_TARGET_SSE41 void FillTexturedSpanSse41(const TexturedSpan& span, const Image32& image, ColorBuffer& color,
                                              DepthBuffer& depth) {
  if (span.count <= kLongestScalarSpan<4>) {
    FillTexturedSpanScalar(span, image, color, depth);
    return;
  }
  using namespace simd;
  const int32_t first = span.row * kScreenWidth + span.left;
  uint32_t* const pixels = color.pixels + first;
  int32_t* const cells = depth.cells + first;
  const int32_t* q = span.value;
  const int32_t* d = span.step;
  // Lane k starts at q + k x d: u = 256 with a step of 128 gives 256, 384, 512, 640.
  TexturedLanes4 l = {Ramp(q[kTexturedU], d[kTexturedU]), Ramp(q[kTexturedV], d[kTexturedV]),
                      Ramp(q[kTexturedDepth], d[kTexturedDepth])};
  // Each lane moves four pixels per group, so a step of 128 becomes 512 and lane 0 goes from 256
  // to 768, the scalar loop's value at pixel 4. Wrapping the product gives the same bits as four
  // wrapped additions.
  const TexturedLanes4 step = {Splat(WrapMul32(d[kTexturedU], 4)), Splat(WrapMul32(d[kTexturedV], 4)),
                               Splat(WrapMul32(d[kTexturedDepth], 4))};
  int32_t k = 0;
  // Whole groups only: 11 pixels take groups at 0 and 4 and leave k = 8 with three pixels over.
  for (; k + 4 <= span.count; k += 4) {
    FillTexturedGroupSse41(pixels + k, cells + k, Splat(-1), l, image);
    l = {Add(l.u, step.u), Add(l.v, step.v), Add(l.z, step.z)};
  }
  if (k == span.count) return;
  // A masked group still loads and stores four full cells, so it is used only where they fit the
  // row. Otherwise it would touch the next row, or memory past the buffer on the last one; the
  // scalar loop then finishes from pixel k.
  if (GroupFitsRow(span, k, 4))
    FillTexturedGroupSse41(pixels + k, cells + k, LanesBefore(span.count - k), l, image);
  else
    FillTexturedSpanScalar(SpanFrom(span, k), image, color, depth);
}

#if ORBIS_HAVE_AVX2
[[gnu::flatten]] ORBIS_TARGET_AVX2 void FillTexturedSpanAvx2(const TexturedSpan& span, const Image32& image, ColorBuffer& color,
                                            DepthBuffer& depth) {
  // Short spans go straight to the scalar loop, not through the four-lane form.
  if (span.count <= kLongestScalarSpan<8>) {
    FillTexturedSpanScalar(span, image, color, depth);
    return;
  }
  using namespace simd::avx2;
  const int32_t first = span.row * kScreenWidth + span.left;
  uint32_t* const pixels = color.pixels + first;
  int32_t* const cells = depth.cells + first;
  const int32_t* q = span.value;
  const int32_t* d = span.step;
  TexturedLanes8 l = {Ramp(q[kTexturedU], d[kTexturedU]), Ramp(q[kTexturedV], d[kTexturedV]),
                      Ramp(q[kTexturedDepth], d[kTexturedDepth])};
  // Eight pixels per group, so the step is eight times the slope, wrapped like the scalar sums.
  const TexturedLanes8 step = {Splat(WrapMul32(d[kTexturedU], 8)), Splat(WrapMul32(d[kTexturedV], 8)),
                               Splat(WrapMul32(d[kTexturedDepth], 8))};
  int32_t k = 0;
  for (; k + 8 <= span.count; k += 8) {
    FillTexturedGroupAvx2(pixels + k, cells + k, Splat(-1), l, image);
    l = {Add(l.u, step.u), Add(l.v, step.v), Add(l.z, step.z)};
  }
  if (k == span.count) return;
  // The same choice as in the four-lane form, with eight cells at stake: of 21 pixels, groups at 0
  // and 8 leave five, drawn under a mask if all eight cells fit the row.
  if (GroupFitsRow(span, k, 8))
    FillTexturedGroupAvx2(pixels + k, cells + k, LanesBefore(span.count - k), l, image);
  else
    FillTexturedSpanScalar(SpanFrom(span, k), image, color, depth);
}
#else
// Keeps the name defined without AVX2, because the draw functions below pass all three forms as
// template arguments.
void FillTexturedSpanAvx2(const TexturedSpan& span, const Image32& image, ColorBuffer& color, DepthBuffer& depth) {
  FillTexturedSpanSse41(span, image, color, depth);
}
#endif

void DrawTexturedSpan(int32_t row, const TexturedEnd& longEnd, const TexturedEnd& shortEnd, const Image32& image,
                      ColorBuffer& color, DepthBuffer& depth) {
  // The image goes last because it is handed through to the chosen pixel loop.
  DrawSpanAs<kTexturedCount, TexturedRule, FillTexturedSpanScalar, FillTexturedSpanSse41, FillTexturedSpanAvx2>(
      simd::WidestSpanForm(), row, longEnd, shortEnd, color, depth, image);
}

void DrawTexturedTriangleAs(simd::SpanForm form, const ScreenVertex v[3], const TexCoord coord[3], const Image32& image,
                            ColorBuffer& color, DepthBuffer& depth, RowBand band) {
  // Both tests come before any setup, so a rejected face leaves colour and depth untouched.
  if (LiesBelowAndRightOfScreen(v) || !HasCoordinatesInsideImage(coord)) return;
  SetupVertex<kTexturedCount> corner[3];
  // After y, the values must follow the order of TexturedQuantity: x, u, v, depth. The pixel loops
  // pick them out by those indices, so a swap here would, for instance, test depth against a
  // texture coordinate.
  for (int i = 0; i < 3; ++i) PutSetupVertex(corner[i], v[i].y, v[i].x, coord[i].u, coord[i].v, v[i].depth);
  DrawFaceAs<FaceOrder::kSpansFirst, kTexturedCount, TexturedRule, FillTexturedSpanScalar, FillTexturedSpanSse41,
             FillTexturedSpanAvx2>(form, corner, band, color, depth, image);
}

void DrawTexturedTriangle(const ScreenVertex v[3], const TexCoord coord[3], const Image32& image, ColorBuffer& color,
                          DepthBuffer& depth, RowBand band) {
  DrawTexturedTriangleAs(simd::WidestSpanForm(), v, coord, image, color, depth, band);
}
