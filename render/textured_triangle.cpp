#include "render/textured_triangle.h"

#include "render/span_forms.h"
#include "render/span_lanes.h"

namespace {

using TexturedVertex = SetupVertex<kTexturedCount>;
using TexturedEnd = EdgeValues<kTexturedCount>;

// Such a face would draw no pixel anyway; the test only saves its walk.
bool LiesBelowAndRightOfScreen(const ScreenVertex v[3]) {
  for (int i = 0; i < 3; ++i)
    if (v[i].y < kScreenHeight || v[i].x < kScreenWidth) return false;
  return true;
}

// The face is skipped, not clipped, when one corner's coordinates leave the
// image; inside it, interpolation cannot leave the range of the corners.
bool HasCoordinatesInsideImage(const TexCoord coord[3]) {
  for (int i = 0; i < 3; ++i)
    if (coord[i].u < 0 || coord[i].u >= kMapSize || coord[i].v < 0 || coord[i].v >= kMapSize) return false;
  return true;
}

}  // namespace

void FillTexturedSpanScalar(const TexturedSpan& s, const Image32& image, ColorBuffer& color, DepthBuffer& depth) {
  const int32_t first = s.row * kScreenWidth + s.left;
  uint32_t* pixel = color.pixels + first;
  int32_t* cell = depth.cells + first;
  int32_t u = s.value[kTexturedU], v = s.value[kTexturedV], z = s.value[kTexturedDepth];
  for (int32_t k = 0; k < s.count; ++k) {
    if (z < cell[k]) {
      cell[k] = z;
      pixel[k] = image.texels[TexelIndex(u, v)];
    }
    u = WrapAdd32(u, s.step[kTexturedU]);
    v = WrapAdd32(v, s.step[kTexturedV]);
    z = WrapAdd32(z, s.step[kTexturedDepth]);
  }
}

// The grouped forms test 4 or 8 adjacent pixels at once; the span's last
// group may be partial (see span_lanes.h).

namespace {

// `inside` masks off the lanes past the span's end (all set in a whole group).
ORBIS_TARGET_SSE41 inline void FillTexturedGroup4(const Image32& image, uint32_t* pixel, int32_t* cell, simd::I32x4 inside, simd::I32x4 u,
                        simd::I32x4 v, simd::I32x4 z) {
  using namespace simd;
  const I32x4 stored = Load(cell);
  const I32x4 pass = And(inside, LessThan(z, stored));
  if (LaneBits(pass) == 0) return;
  Store(pixel, Select(pass, ReadTexels4(image, TexelIndex4(u, v)), Load(pixel)));
  Store(cell, Select(pass, z, stored));
}

ORBIS_TARGET_SSE41 inline void FillTexturedSpan4(const TexturedSpan& s, const Image32& image, ColorBuffer& color, DepthBuffer& depth) {
  using namespace simd;
  const int32_t first = s.row * kScreenWidth + s.left;
  uint32_t* pixel = color.pixels + first;
  int32_t* cell = depth.cells + first;
  const int32_t du = s.step[kTexturedU], dv = s.step[kTexturedV], dz = s.step[kTexturedDepth];
  const I32x4 du4 = Splat(WrapMul32(du, 4)), dv4 = Splat(WrapMul32(dv, 4)), dz4 = Splat(WrapMul32(dz, 4));
  I32x4 u = Ramp(s.value[kTexturedU], du), v = Ramp(s.value[kTexturedV], dv), z = Ramp(s.value[kTexturedDepth], dz);
  int32_t k = 0;
  for (; k + 4 <= s.count; k += 4) {
    FillTexturedGroup4(image, pixel + k, cell + k, Splat(-1), u, v, z);
    u = Add(u, du4);
    v = Add(v, dv4);
    z = Add(z, dz4);
  }
  if (k == s.count) return;
  if (GroupFitsRow(s, k, 4))
    FillTexturedGroup4(image, pixel + k, cell + k, LanesBefore4(s.count - k), u, v, z);
  else
    FillTexturedSpanScalar(SpanFrom(s, k), image, color, depth);
}

#if ORBIS_HAVE_AVX2
using simd::avx2::I32x8;

ORBIS_TARGET_AVX2 inline void FillTexturedGroup8(const Image32& image, uint32_t* pixel, int32_t* cell, I32x8 inside,
                                                 I32x8 u, I32x8 v, I32x8 z) {
  using namespace simd::avx2;
  const I32x8 stored = Load(cell);
  const I32x8 pass = And(inside, LessThan(z, stored));
  if (LaneBits(pass) == 0) return;
  Store(pixel, Select(pass, ReadTexels8(image, TexelIndex8(u, v)), Load(pixel)));
  Store(cell, Select(pass, z, stored));
}

ORBIS_TARGET_AVX2 inline void FillTexturedSpan8(const TexturedSpan& s, const Image32& image, ColorBuffer& color,
                                                DepthBuffer& depth) {
  using namespace simd::avx2;
  const int32_t first = s.row * kScreenWidth + s.left;
  uint32_t* pixel = color.pixels + first;
  int32_t* cell = depth.cells + first;
  const int32_t du = s.step[kTexturedU], dv = s.step[kTexturedV], dz = s.step[kTexturedDepth];
  const I32x8 du8 = Splat(WrapMul32(du, 8)), dv8 = Splat(WrapMul32(dv, 8)), dz8 = Splat(WrapMul32(dz, 8));
  I32x8 u = Ramp(s.value[kTexturedU], du), v = Ramp(s.value[kTexturedV], dv), z = Ramp(s.value[kTexturedDepth], dz);
  int32_t k = 0;
  for (; k + 8 <= s.count; k += 8) {
    FillTexturedGroup8(image, pixel + k, cell + k, Splat(-1), u, v, z);
    u = Add(u, du8);
    v = Add(v, dv8);
    z = Add(z, dz8);
  }
  if (k == s.count) return;
  if (GroupFitsRow(s, k, 8))
    FillTexturedGroup8(image, pixel + k, cell + k, LanesBefore8(s.count - k), u, v, z);
  else
    FillTexturedSpan4(SpanFrom(s, k), image, color, depth);
}
#else
// (Only the four lanes of WebAssembly: never entered there.)
inline void FillTexturedSpan8(const TexturedSpan& s, const Image32& image, ColorBuffer& color, DepthBuffer& depth) {
  FillTexturedSpan4(s, image, color, depth);
}
#endif

}  // namespace

ORBIS_TARGET_SSE41 void FillTexturedSpanSse41(const TexturedSpan& s, const Image32& image, ColorBuffer& color,
                                              DepthBuffer& depth) {
  FillTexturedSpan4(s, image, color, depth);
}

ORBIS_TARGET_AVX2 void FillTexturedSpanAvx2(const TexturedSpan& s, const Image32& image, ColorBuffer& color,
                                            DepthBuffer& depth) {
  FillTexturedSpan8(s, image, color, depth);
}

void FillTexturedSpan(const TexturedSpan& s, const Image32& image, ColorBuffer& color, DepthBuffer& depth) {
  CallForm<FillTexturedSpanScalar, FillTexturedSpanSse41, FillTexturedSpanAvx2>(simd::WidestSpanForm(), s, image,
                                                                                color, depth);
}

void DrawTexturedSpan(int32_t row, const TexturedEnd& longEnd, const TexturedEnd& shortEnd, const Image32& image,
                      ColorBuffer& color, DepthBuffer& depth) {
  TexturedSpan s;
  if (SetupSpan<kTexturedCount, TexturedFillRule>(row, longEnd, shortEnd, s)) FillTexturedSpan(s, image, color, depth);
}

void DrawTexturedTriangle(const ScreenVertex v[3], const TexCoord coord[3], const Image32& image, ColorBuffer& color,
                          DepthBuffer& depth, RowBand band) {
  DrawTexturedTriangleAs(simd::WidestSpanForm(), v, coord, image, color, depth, band);
}

void DrawTexturedTriangleAs(simd::SpanForm form, const ScreenVertex v[3], const TexCoord coord[3],
                            const Image32& image, ColorBuffer& color, DepthBuffer& depth, RowBand band) {
  TexturedVertex corner[3];
  for (int i = 0; i < 3; ++i) {
    corner[i].y = v[i].y;
    corner[i].q[0] = v[i].x;
    corner[i].q[kTexturedU] = coord[i].u;
    corner[i].q[kTexturedV] = coord[i].v;
    corner[i].q[kTexturedDepth] = v[i].depth;
  }
  SortByRow(corner);
  if (IsTriviallyRejected(corner)) return;
  if (LiesBelowAndRightOfScreen(v)) return;
  if (!HasCoordinatesInsideImage(coord)) return;
  TexturedSpan spans[kScreenHeight];
  const int count = SetUpFaceSpans<kTexturedCount, TexturedFillRule>(corner, band, color, depth, spans);
  FillSpansAs<FillTexturedSpanScalar, FillTexturedSpan4, FillTexturedSpan8>(form, spans, count, image, color, depth);
}
