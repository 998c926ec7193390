// Render mode 7: the embossed spot light of mode 3 multiplied, byte by byte,
// by the stripe texel at the noise centre position. Edge x, depth, (u, v)
// and (mx, my) are 24.8; all six step along edges by the true quotient
// scaled by slopeScale and across spans by increments rounded in single
// precision.
#include "render/bump_spot_stripe_triangle.h"

#include "render/bump_spot_stripe_span.h"
#include "render/span_forms.h"
#include "render/spot_lanes_avx2.h"
#include "render/spot_lanes_sse41.h"
#include "render/texel_address.h"

namespace {

// Shades one pixel. The scalar filler uses it alone, and both lane fillers receive it beside their
// own shade, so a change here must be matched in the lane versions or the forms stop agreeing bit
// for bit.
struct BumpSpotStripeTexelOf {
  const Image8& noise;
  const Image32& spotMap;
  const Image32& stripes;
  uint32_t operator()(int32_t u, int32_t v, int32_t mx, int32_t my) const {
    // Off the light map the pixel is black (all four bytes), whatever the
    // stripe holds: the product with a zero texel gives exactly that.
    const uint32_t light = BumpSpotTexel(u, v, mx, my, noise, spotMap);
    // The stripe is read even when the light is zero. Where it holds 0x00FF0000, the blue, green
    // and fourth bytes of the product are 0 and only red light remains.
    return MultiplyTexels(light, stripes.texels[TexelIndex(u, v)]);
  }
};

// The stripe texel sits at the noise centre: one window serves both.
struct BumpSpotStripeShadeSse41 {
  const Image8& noise;
  const Image32& spotMap;
  const Image32& stripes;
  // The mask is ignored: all four lanes are shaded and the result is the same whatever it holds,
  // so keeping failed pixels out of the buffers is left to the caller.
  ORBIS_TARGET_SSE41 simd::I32x4 operator()(simd::I32x4 u, simd::I32x4 v, simd::I32x4 mx, simd::I32x4 my,
                                            simd::I32x4 /*pass*/) const {
    using namespace simd;
    // One centre index per lane feeds both the window and the stripe lookup, so the stripe stays
    // aligned with the noise.
    const I32x4 centre = TexelIndex4(u, v);
    const spot_sse41::Window window = spot_sse41::FindWindow(centre);
    const I32x4 light = spot_sse41::BumpSpotTexels(u, v, mx, my, window, noise, spotMap);
    return MultiplyTexels(light, spot_sse41::StripeTexels(stripes, centre, window));
  }
};

#if ORBIS_HAVE_AVX2
struct BumpSpotStripeShadeAvx2 {
  const Image8& noise;
  const Image32& spotMap;
  const Image32& stripes;
  // Forced inlining only works into a caller compiled for AVX2 as well, which is why the filler
  // below carries the same target attribute.
  [[gnu::always_inline]] ORBIS_TARGET_AVX2 simd::avx2::I32x8 operator()(simd::avx2::I32x8 u, simd::avx2::I32x8 v,
                                                                        simd::avx2::I32x8 mx, simd::avx2::I32x8 my,
                                                                        simd::avx2::I32x8 pass) const {
    using namespace simd::avx2;
    const I32x8 centre = TexelIndex8(u, v);
    const spot_avx2::Window window = spot_avx2::FindWindow(centre);
    // Unlike the four-lane shade, the mask goes into both lookups, so lanes that did not pass must
    // not be relied on to hold a colour.
    const I32x8 light = spot_avx2::BumpSpotTexels(u, v, mx, my, centre, window, pass, noise, spotMap);
    return MultiplyTexels(light, spot_avx2::StripeTexels(stripes, centre, window, pass));
  }
};
#endif

}  // namespace

void FillBumpSpotStripeSpanScalar(const SpotSpan& span, const Image8& noise, const Image32& spotMap,
                                  const Image32& stripes, ColorBuffer& color, DepthBuffer& depth) {
  // The texel functor holds only references, so the images must outlive the call but nothing is
  // copied per span.
  FillSpotSpanScalar(span, BumpSpotStripeTexelOf{noise, spotMap, stripes}, color, depth);
}

// Flattening asks the compiler to inline the calls made in the body, so the shade becomes part of
// the pixel loop instead of a call for every four pixels. The processor must support SSE4.1.
[[gnu::flatten]] ORBIS_TARGET_SSE41 void FillBumpSpotStripeSpanSse41(const SpotSpan& span, const Image8& noise, const Image32& spotMap,
                                                    const Image32& stripes, ColorBuffer& color, DepthBuffer& depth) {
  spot_sse41::FillSpotSpan(span, BumpSpotStripeShadeSse41{noise, spotMap, stripes},
                           BumpSpotStripeTexelOf{noise, spotMap, stripes}, color, depth);
}

#if ORBIS_HAVE_AVX2
[[gnu::flatten]] ORBIS_TARGET_AVX2 void FillBumpSpotStripeSpanAvx2(const SpotSpan& span, const Image8& noise, const Image32& spotMap,
                                                  const Image32& stripes, ColorBuffer& color, DepthBuffer& depth) {
  spot_avx2::FillSpotSpan(span, BumpSpotStripeShadeAvx2{noise, spotMap, stripes},
                          BumpSpotStripeTexelOf{noise, spotMap, stripes}, color, depth);
}
#else
// Builds without AVX2 still need this name, because the templates below take three fillers as
// arguments. Forwarding to the four-lane form changes speed, not pixels.
void FillBumpSpotStripeSpanAvx2(const SpotSpan& span, const Image8& noise, const Image32& spotMap,
                                const Image32& stripes, ColorBuffer& color, DepthBuffer& depth) {
  FillBumpSpotStripeSpanSse41(span, noise, spotMap, stripes, color, depth);
}
#endif

void DrawBumpSpotStripeSpan(int32_t row, const SpotEnd& longEnd, const SpotEnd& shortEnd, const Image8& noise,
                            const Image32& spotMap, const Image32& stripes, ColorBuffer& color, DepthBuffer& depth) {
  // The slope rule and the three fillers are fixed at compile time; only the choice among the
  // fillers is made at run time. The rule must be the one the triangle uses, or a single span
  // would step differently from the same row of a face.
  DrawSpanAs<kSpotCount, BumpSpotStripeRule, FillBumpSpotStripeSpanScalar, FillBumpSpotStripeSpanSse41,
             FillBumpSpotStripeSpanAvx2>(simd::WidestSpanForm(), row, longEnd, shortEnd, color, depth, noise, spotMap,
                                         stripes);
}

void DrawBumpSpotStripeTriangleAs(simd::SpanForm form, const ScreenVertex v[3], const TexCoord tex[3],
                                  const MapCoord map[3], const Image8& noise, const Image32& spotMap,
                                  const Image32& stripes, ColorBuffer& color, DepthBuffer& depth, RowBand band) {
  // Each corner gathers position, depth, (u, v) and (mx, my) into one set-up vertex of kSpotCount
  // values, so that the shared face code can step them all alike.
  SetupVertex<kSpotCount> corner[3];
  EnterSpotVertices(v, tex, map, corner);
  DrawFaceAs<FaceOrder::kSpansFirst, kSpotCount, BumpSpotStripeRule, FillBumpSpotStripeSpanScalar,
             FillBumpSpotStripeSpanSse41, FillBumpSpotStripeSpanAvx2>(form, corner, band, color, depth, noise, spotMap,
                                                                      stripes);
}

void DrawBumpSpotStripeTriangle(const ScreenVertex v[3], const TexCoord tex[3], const MapCoord map[3],
                                const Image8& noise, const Image32& spotMap, const Image32& stripes, ColorBuffer& color,
                                DepthBuffer& depth, RowBand band) {
  // Since all forms give the same bits, picking the widest affects only the time taken; call the
  // function above to draw with a particular form.
  DrawBumpSpotStripeTriangleAs(simd::WidestSpanForm(), v, tex, map, noise, spotMap, stripes, color, depth, band);
}
