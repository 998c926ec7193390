// Render mode 7: the embossed spot light of mode 3 multiplied, byte by byte,
// by the stripe texel at the noise centre position.
#include "render/bump_spot_stripe_triangle.h"

#include "render/bump_spot_triangle.h"
#include "render/span_forms.h"
#include "render/spot_lanes_avx2.h"
#include "render/spot_lanes_sse41.h"
#include "render/texel_address.h"

namespace {

// Unlike every other filler, x and depth too step by slopeScale / dy, and
// every per-pixel increment, depth included, is rounded in single precision.
struct BumpSpotStripeRule : DefaultFillRule {
  static int32_t EdgeSlope(int /*i*/, int16_t delta, int16_t dy) { return QuotientScaledSlope(delta, dy); }
  static int32_t SpanSlope(int /*i*/, int32_t left, int32_t right, int16_t width) {
    return RoundedSpanSlope(left, right, width);
  }
#if ORBIS_SPAN_SLOPE_LANES
  static __m128i EdgeSlopeLanes(__m128i delta, int16_t dy) { return QuotientScaledSlopes4(delta, dy); }
  static void SpanSlopes(const SpotEnd& left, const SpotEnd& right, int16_t width, int32_t step[kSpotCount]) {
    RoundedSpotSlopes(left, right, width, step);
  }
#endif
};

struct BumpSpotStripeShade4 {
  const Image8& noise;
  const Image32& spotMap;
  const Image32& stripes;
  ORBIS_TARGET_SSE41 simd::I32x4 operator()(simd::I32x4 u, simd::I32x4 v, simd::I32x4 mx, simd::I32x4 my) const {
    const simd::I32x4 centre = TexelIndex4(u, v);
    const spot_lanes4::TexelWindow window = spot_lanes4::FindWindow(centre);
    const simd::I32x4 light = spot_lanes4::BumpSpotTexels(u, v, mx, my, window, noise, spotMap);
    return spot_lanes4::MultiplyTexels(light, spot_lanes4::StripeTexels(stripes, centre, window));
  }
};

#if ORBIS_HAVE_AVX2
struct BumpSpotStripeShade {
  const Image8& noise;
  const Image32& spotMap;
  const Image32& stripes;
  [[gnu::always_inline]] ORBIS_TARGET_AVX2 spot_lanes::I32x8 operator()(spot_lanes::I32x8 u, spot_lanes::I32x8 v,
                                                                        spot_lanes::I32x8 mx, spot_lanes::I32x8 my,
                                                                        spot_lanes::I32x8 pass) const {
    using namespace spot_lanes;
    // The stripe texel sits at the noise centre: one window serves both.
    const I32x8 centre = TexelIndex8(u, v);
    const TexelWindow window = FindWindow(centre);
    const I32x8 light = BumpSpotTexels(u, v, mx, my, centre, window, pass, noise, spotMap);
    const I32x8 stripe = StripeTexels(stripes, centre, window, pass);
    return MultiplyTexels(light, stripe);
  }
};
#endif

}  // namespace

void FillBumpSpotStripeSpanScalar(const SpotSpan& s, const Image8& noise, const Image32& spotMap,
                                  const Image32& stripes, ColorBuffer& color, DepthBuffer& depth) {
  FillSpotSpanScalar(s, color, depth, [&](int32_t u, int32_t v, int32_t mx, int32_t my) {
    // Off the light map the pixel is black (all four bytes), whatever the
    // stripe holds: the product with a zero texel gives exactly that.
    const uint32_t light = BumpSpotTexel(u, v, mx, my, noise, spotMap);
    return MultiplyTexels(light, stripes.texels[TexelIndex(u, v)]);
  });
}

namespace {

// One span by each grouped form, inlined into the loops over a face's spans.
ORBIS_TARGET_SSE41 inline void FillBumpSpotStripeSpan4(const SpotSpan& s, const Image8& noise, const Image32& spotMap,
                                                       const Image32& stripes, ColorBuffer& color, DepthBuffer& depth) {
  spot_lanes4::FillSpotSpan(s, color, depth, BumpSpotStripeShade4{noise, spotMap, stripes}, [&](const SpotSpan& rest) {
    FillBumpSpotStripeSpanScalar(rest, noise, spotMap, stripes, color, depth);
  });
}

#if ORBIS_HAVE_AVX2
[[gnu::always_inline]] ORBIS_TARGET_AVX2 inline void FillBumpSpotStripeSpan8(const SpotSpan& s, const Image8& noise,
                                                                             const Image32& spotMap,
                                                                             const Image32& stripes,
                                                                             ColorBuffer& color, DepthBuffer& depth) {
  spot_lanes::FillSpotSpan(s, color, depth, BumpSpotStripeShade{noise, spotMap, stripes});
}
#else
// (Only the four lanes of WebAssembly: never entered there.)
inline void FillBumpSpotStripeSpan8(const SpotSpan& s, const Image8& noise, const Image32& spotMap,
                                    const Image32& stripes, ColorBuffer& color, DepthBuffer& depth) {
  FillBumpSpotStripeSpan4(s, noise, spotMap, stripes, color, depth);
}
#endif

}  // namespace

ORBIS_TARGET_SSE41 void FillBumpSpotStripeSpanSse41(const SpotSpan& s, const Image8& noise, const Image32& spotMap,
                                                    const Image32& stripes, ColorBuffer& color, DepthBuffer& depth) {
  FillBumpSpotStripeSpan4(s, noise, spotMap, stripes, color, depth);
}

ORBIS_TARGET_AVX2 void FillBumpSpotStripeSpanAvx2(const SpotSpan& s, const Image8& noise, const Image32& spotMap,
                                                  const Image32& stripes, ColorBuffer& color, DepthBuffer& depth) {
  FillBumpSpotStripeSpan8(s, noise, spotMap, stripes, color, depth);
}

void FillBumpSpotStripeSpan(const SpotSpan& s, const Image8& noise, const Image32& spotMap, const Image32& stripes,
                            ColorBuffer& color, DepthBuffer& depth) {
  CallForm<FillBumpSpotStripeSpanScalar, FillBumpSpotStripeSpanSse41, FillBumpSpotStripeSpanAvx2>(
      simd::WidestSpanForm(), s, noise, spotMap, stripes, color, depth);
}

void DrawBumpSpotStripeSpan(int32_t row, const SpotEnd& longEnd, const SpotEnd& shortEnd, const Image8& noise,
                            const Image32& spotMap, const Image32& stripes, ColorBuffer& color, DepthBuffer& depth) {
  SpotSpan s;
  if (SetupSpan<kSpotCount, BumpSpotStripeRule>(row, longEnd, shortEnd, s))
    FillBumpSpotStripeSpan(s, noise, spotMap, stripes, color, depth);
}

void DrawBumpSpotStripeTriangleAs(simd::SpanForm form, const ScreenVertex v[3], const TexCoord tex[3],
                                  const MapCoord map[3], const Image8& noise, const Image32& spotMap,
                                  const Image32& stripes, ColorBuffer& color, DepthBuffer& depth, RowBand band) {
  SpotVertex sorted[3];
  EnterSpotVertices(v, tex, map, sorted);
  SortByRow(sorted);
  if (IsTriviallyRejected(sorted)) return;
  // All spans first (their cache lines fetched meanwhile), then their pixels.
  SpotSpan spans[kScreenHeight];
  const int count = SetUpFaceSpans<kSpotCount, BumpSpotStripeRule>(sorted, band, color, depth, spans);
  FillSpansAs<FillBumpSpotStripeSpanScalar, FillBumpSpotStripeSpan4, FillBumpSpotStripeSpan8>(
      form, spans, count, noise, spotMap, stripes, color, depth);
}

void DrawBumpSpotStripeTriangle(const ScreenVertex v[3], const TexCoord tex[3], const MapCoord map[3],
                                const Image8& noise, const Image32& spotMap, const Image32& stripes, ColorBuffer& color,
                                DepthBuffer& depth, RowBand band) {
  DrawBumpSpotStripeTriangleAs(simd::WidestSpanForm(), v, tex, map, noise, spotMap, stripes, color, depth, band);
}
