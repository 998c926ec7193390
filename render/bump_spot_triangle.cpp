// Render mode 3: the spot light map read at the normal's map position, moved
// by the slope of the noise at the pixel's texture position. Edge x, depth,
// the texture position (u, v) and the map position (mx, my) are 24.8; the
// last four step along edges by the reciprocal form scaled by slopeScale and
// across spans by increments rounded in single precision.
#include "render/bump_spot_triangle.h"

#include "render/bump_spot_span.h"
#include "render/span_forms.h"
#include "render/spot_lanes_avx2.h"
#include "render/spot_lanes_sse41.h"

namespace {

// Fills triangles and single spans by pairing small shading functors, which hold references to the
// noise and the spot map, with span loops shared through templates. The triangle entry packs the
// corners into setup vertices, then hands DrawFaceAs the slope rule and one filler per form as
// template arguments, with the form itself a run-time value. Each vector filler passes the scalar
// functor beside its lane functor, so both read the same two images. No state is kept here between
// calls.
struct BumpSpotTexelOf {
  const Image8& noise;
  const Image32& spotMap;
  uint32_t operator()(int32_t u, int32_t v, int32_t mx, int32_t my) const {
    return BumpSpotTexel(u, v, mx, my, noise, spotMap);
  }
};

struct BumpSpotShadeSse41 {
  const Image8& noise;
  const Image32& spotMap;
  // The pass lanes are ignored: all four texels are worked out, and which of them reach the
  // buffers is not decided here.
  ORBIS_TARGET_SSE41 simd::I32x4 operator()(simd::I32x4 u, simd::I32x4 v, simd::I32x4 mx, simd::I32x4 my,
                                            simd::I32x4 /*pass*/) const {
    return spot_sse41::BumpSpotTexels(u, v, mx, my, spot_sse41::FindWindow(TexelIndex4(u, v)), noise, spotMap);
  }
};

#if ORBIS_HAVE_AVX2
struct BumpSpotShadeAvx2 {
  const Image8& noise;
  const Image32& spotMap;
  [[gnu::always_inline]] ORBIS_TARGET_AVX2 simd::avx2::I32x8 operator()(simd::avx2::I32x8 u, simd::avx2::I32x8 v,
                                                                        simd::avx2::I32x8 mx, simd::avx2::I32x8 my,
                                                                        simd::avx2::I32x8 pass) const {
    // The unmoved texel indices serve twice, to find the window and as the centre of the texel
    // reads, so they are computed once.
    const simd::avx2::I32x8 centre = TexelIndex8(u, v);
    return spot_avx2::BumpSpotTexels(u, v, mx, my, centre, spot_avx2::FindWindow(centre), pass, noise, spotMap);
  }
};
#endif

}  // namespace

void FillBumpSpotSpanScalar(const SpotSpan& span, const Image8& noise, const Image32& spotMap, ColorBuffer& color,
                            DepthBuffer& depth) {
  FillSpotSpanScalar(span, BumpSpotTexelOf{noise, spotMap}, color, depth);
}

// Flattening asks for the loop and both functors to be inlined into this one function, which
// spares a call per group of pixels.
[[gnu::flatten]] ORBIS_TARGET_SSE41 void FillBumpSpotSpanSse41(const SpotSpan& span, const Image8& noise, const Image32& spotMap,
                                              ColorBuffer& color, DepthBuffer& depth) {
  spot_sse41::FillSpotSpan(span, BumpSpotShadeSse41{noise, spotMap}, BumpSpotTexelOf{noise, spotMap}, color, depth);
}

#if ORBIS_HAVE_AVX2
[[gnu::flatten]] ORBIS_TARGET_AVX2 void FillBumpSpotSpanAvx2(const SpotSpan& span, const Image8& noise, const Image32& spotMap,
                                            ColorBuffer& color, DepthBuffer& depth) {
  spot_avx2::FillSpotSpan(span, BumpSpotShadeAvx2{noise, spotMap}, BumpSpotTexelOf{noise, spotMap}, color, depth);
}
#else
// Keeps the name defined without an eight-lane form, so the filler lists below need no condition
// of their own. DetectSpanForm never reports kAvx2 in such a build.
void FillBumpSpotSpanAvx2(const SpotSpan& span, const Image8& noise, const Image32& spotMap, ColorBuffer& color,
                          DepthBuffer& depth) {
  FillBumpSpotSpanSse41(span, noise, spotMap, color, depth);
}
#endif

void DrawBumpSpotSpan(int32_t row, const SpotEnd& longEnd, const SpotEnd& shortEnd, const Image8& noise,
                      const Image32& spotMap, ColorBuffer& color, DepthBuffer& depth) {
  // The three fillers share one signature, so a swapped order would still compile; keep them
  // narrowest first, as in SpanForm.
  DrawSpanAs<kSpotCount, BumpSpotRule, FillBumpSpotSpanScalar, FillBumpSpotSpanSse41, FillBumpSpotSpanAvx2>(
      simd::WidestSpanForm(), row, longEnd, shortEnd, color, depth, noise, spotMap);
}

void DrawBumpSpotTriangleAs(simd::SpanForm form, const ScreenVertex v[3], const TexCoord tex[3], const MapCoord map[3],
                            const Image8& noise, const Image32& spotMap, ColorBuffer& color, DepthBuffer& depth,
                            RowBand band) {
  // One record per corner lets a sort by row move position, texture and map values together. They
  // are still whole 16-bit numbers here: map column 510 becomes 510 * 256 = 130560 only on
  // entering 24.8.
  SetupVertex<kSpotCount> corner[3];
  EnterSpotVertices(v, tex, map, corner);
  DrawFaceAs<FaceOrder::kSpansFirst, kSpotCount, BumpSpotRule, FillBumpSpotSpanScalar, FillBumpSpotSpanSse41,
             FillBumpSpotSpanAvx2>(form, corner, band, color, depth, noise, spotMap);
}

void DrawBumpSpotTriangle(const ScreenVertex v[3], const TexCoord tex[3], const MapCoord map[3], const Image8& noise,
                          const Image32& spotMap, ColorBuffer& color, DepthBuffer& depth, RowBand band) {
  // The form is looked up on each call, so a limit set by LimitSpanForms holds from the next
  // triangle on.
  DrawBumpSpotTriangleAs(simd::WidestSpanForm(), v, tex, map, noise, spotMap, color, depth, band);
}
