// Render mode 6: the stripe texel at the texture position multiplied, byte
// by byte, by the spot light texel at the normal's map position, the fourth
// byte set. Edge x, depth, (u, v) and (mx, my) are 24.8, stepping along
// edges by the truncating rule and across spans by increments rounded in
// single precision (depth truncating).
#include "render/spot_stripe_triangle.h"

#include "render/span_forms.h"
#include "render/spot_lanes_avx2.h"
#include "render/spot_lanes_sse41.h"
#include "render/spot_stripe_span.h"
#include "render/texel_address.h"

namespace {

// Every lit pixel of this mode carries 255 in its fourth byte.
constexpr uint32_t kFourthByte = 0xFF000000u;

struct SpotStripeTexelOf {
  const Image32& spotMap;
  const Image32& stripes;
  uint32_t operator()(int32_t u, int32_t v, int32_t mx, int32_t my) const {
    // The rounded increments can carry a coordinate a texel or so past its
    // vertex values, so both reads wrap within their image.
    const uint32_t light = spotMap.texels[TexelIndex(mx, my)];
    const uint32_t stripe = stripes.texels[TexelIndex(u, v)];
    return MultiplyTexels(light, stripe) | kFourthByte;
  }
};

struct SpotStripeShadeSse41 {
  const Image32& spotMap;
  const Image32& stripes;
  ORBIS_TARGET_SSE41 simd::I32x4 operator()(simd::I32x4 u, simd::I32x4 v, simd::I32x4 mx, simd::I32x4 my,
                                            simd::I32x4 /*pass*/) const {
    using namespace simd;
    const I32x4 light = ReadTexels4(spotMap, TexelIndex4(mx, my));
    const I32x4 stripe = ReadTexels4(stripes, TexelIndex4(u, v));
    return Or(MultiplyTexels(light, stripe), Splat(static_cast<int32_t>(kFourthByte)));
  }
};

#if ORBIS_HAVE_AVX2
struct SpotStripeShadeAvx2 {
  const Image32& spotMap;
  const Image32& stripes;
  [[gnu::always_inline]] ORBIS_TARGET_AVX2 simd::avx2::I32x8 operator()(simd::avx2::I32x8 u, simd::avx2::I32x8 v,
                                                                        simd::avx2::I32x8 mx, simd::avx2::I32x8 my,
                                                                        simd::avx2::I32x8 pass) const {
    using namespace simd::avx2;
    const I32x8 light = spot_avx2::TexelsWhere(spotMap, TexelIndex8(mx, my), pass);
    // (A row window for the stripe texel, as mode 7 uses, is no faster here
    // than reading it lane by lane: it pays off only where the noise shares it.)
    const I32x8 stripe = spot_avx2::TexelsWhere(stripes, TexelIndex8(u, v), pass);
    return Or(MultiplyTexels(light, stripe), Splat(static_cast<int32_t>(kFourthByte)));
  }
};
#endif

}  // namespace

void FillSpotStripeSpanScalar(const SpotSpan& span, const Image32& spotMap, const Image32& stripes, ColorBuffer& color,
                              DepthBuffer& depth) {
  FillSpotSpanScalar(span, SpotStripeTexelOf{spotMap, stripes}, color, depth);
}

[[gnu::flatten]] ORBIS_TARGET_SSE41 void FillSpotStripeSpanSse41(const SpotSpan& span, const Image32& spotMap, const Image32& stripes,
                                                ColorBuffer& color, DepthBuffer& depth) {
  spot_sse41::FillSpotSpan(span, SpotStripeShadeSse41{spotMap, stripes}, SpotStripeTexelOf{spotMap, stripes}, color,
                           depth);
}

#if ORBIS_HAVE_AVX2
[[gnu::flatten]] ORBIS_TARGET_AVX2 void FillSpotStripeSpanAvx2(const SpotSpan& span, const Image32& spotMap, const Image32& stripes,
                                              ColorBuffer& color, DepthBuffer& depth) {
  spot_avx2::FillSpotSpan(span, SpotStripeShadeAvx2{spotMap, stripes}, SpotStripeTexelOf{spotMap, stripes}, color,
                          depth);
}
#else
void FillSpotStripeSpanAvx2(const SpotSpan& span, const Image32& spotMap, const Image32& stripes, ColorBuffer& color,
                            DepthBuffer& depth) {
  FillSpotStripeSpanSse41(span, spotMap, stripes, color, depth);
}
#endif

void DrawSpotStripeSpan(int32_t row, const SpotEnd& longEnd, const SpotEnd& shortEnd, const Image32& spotMap,
                        const Image32& stripes, ColorBuffer& color, DepthBuffer& depth) {
  DrawSpanAs<kSpotCount, SpotStripeRule, FillSpotStripeSpanScalar, FillSpotStripeSpanSse41, FillSpotStripeSpanAvx2>(
      simd::WidestSpanForm(), row, longEnd, shortEnd, color, depth, spotMap, stripes);
}

void DrawSpotStripeTriangleAs(simd::SpanForm form, const ScreenVertex v[3], const TexCoord tex[3],
                              const MapCoord map[3], const Image32& spotMap, const Image32& stripes, ColorBuffer& color,
                              DepthBuffer& depth, RowBand band) {
  SetupVertex<kSpotCount> corner[3];
  EnterSpotVertices(v, tex, map, corner);
  DrawFaceAs<FaceOrder::kSpansFirst, kSpotCount, SpotStripeRule, FillSpotStripeSpanScalar, FillSpotStripeSpanSse41,
             FillSpotStripeSpanAvx2>(form, corner, band, color, depth, spotMap, stripes);
}

void DrawSpotStripeTriangle(const ScreenVertex v[3], const TexCoord tex[3], const MapCoord map[3],
                            const Image32& spotMap, const Image32& stripes, ColorBuffer& color, DepthBuffer& depth,
                            RowBand band) {
  DrawSpotStripeTriangleAs(simd::WidestSpanForm(), v, tex, map, spotMap, stripes, color, depth, band);
}
