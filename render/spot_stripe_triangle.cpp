// Render mode 6: the stripe texel at the texture position multiplied, byte
// by byte, by the spot light texel at the normal's map position.
#include "render/spot_stripe_triangle.h"

#include "render/span_forms.h"
#include "render/spot_lanes_avx2.h"
#include "render/spot_lanes_sse41.h"
#include "render/texel_address.h"

namespace {

// Every lit pixel of this mode carries 255 in its fourth byte.
constexpr uint32_t kFourthByte = 0xFF000000u;

struct SpotStripeShade4 {
  const Image32& spotMap;
  const Image32& stripes;
  ORBIS_TARGET_SSE41 simd::I32x4 operator()(simd::I32x4 u, simd::I32x4 v, simd::I32x4 mx, simd::I32x4 my) const {
    const simd::I32x4 light = ReadTexels4(spotMap, TexelIndex4(mx, my));
    const simd::I32x4 stripe = ReadTexels4(stripes, TexelIndex4(u, v));
    return simd::Or(spot_lanes4::MultiplyTexels(light, stripe), simd::Splat(static_cast<int32_t>(kFourthByte)));
  }
};

#if ORBIS_HAVE_AVX2
struct SpotStripeShade {
  const Image32& spotMap;
  const Image32& stripes;
  [[gnu::always_inline]] ORBIS_TARGET_AVX2 spot_lanes::I32x8 operator()(spot_lanes::I32x8 u, spot_lanes::I32x8 v,
                                                                        spot_lanes::I32x8 mx, spot_lanes::I32x8 my,
                                                                        spot_lanes::I32x8 pass) const {
    using namespace spot_lanes;
    const I32x8 light = TexelsWhere(spotMap, TexelIndex8(mx, my), pass);
    // (A row window for the stripe texel, as mode 7 uses, is no faster here
    // than reading it lane by lane: it pays off only where the noise shares it.)
    const I32x8 stripe = TexelsWhere(stripes, TexelIndex8(u, v), pass);
    return _mm256_or_si256(MultiplyTexels(light, stripe), Splat(static_cast<int32_t>(kFourthByte)));
  }
};
#endif

}  // namespace

void FillSpotStripeSpanScalar(const SpotSpan& s, const Image32& spotMap, const Image32& stripes, ColorBuffer& color,
                              DepthBuffer& depth) {
  FillSpotSpanScalar(s, color, depth, [&](int32_t u, int32_t v, int32_t mx, int32_t my) {
    // The rounded increments can carry a coordinate a texel or so past its
    // vertex values, so both reads wrap within their image.
    const uint32_t light = spotMap.texels[TexelIndex(mx, my)];
    const uint32_t stripe = stripes.texels[TexelIndex(u, v)];
    return MultiplyTexels(light, stripe) | kFourthByte;
  });
}

namespace {

// One span by each grouped form, inlined into the loops over a face's spans.
ORBIS_TARGET_SSE41 inline void FillSpotStripeSpan4(const SpotSpan& s, const Image32& spotMap, const Image32& stripes,
                                                   ColorBuffer& color, DepthBuffer& depth) {
  spot_lanes4::FillSpotSpan(s, color, depth, SpotStripeShade4{spotMap, stripes}, [&](const SpotSpan& rest) {
    FillSpotStripeSpanScalar(rest, spotMap, stripes, color, depth);
  });
}

#if ORBIS_HAVE_AVX2
[[gnu::always_inline]] ORBIS_TARGET_AVX2 inline void FillSpotStripeSpan8(const SpotSpan& s, const Image32& spotMap,
                                                                         const Image32& stripes, ColorBuffer& color,
                                                                         DepthBuffer& depth) {
  spot_lanes::FillSpotSpan(s, color, depth, SpotStripeShade{spotMap, stripes});
}
#else
// (Only the four lanes of WebAssembly: never entered there.)
inline void FillSpotStripeSpan8(const SpotSpan& s, const Image32& spotMap, const Image32& stripes, ColorBuffer& color,
                                DepthBuffer& depth) {
  FillSpotStripeSpan4(s, spotMap, stripes, color, depth);
}
#endif

}  // namespace

ORBIS_TARGET_SSE41 void FillSpotStripeSpanSse41(const SpotSpan& s, const Image32& spotMap, const Image32& stripes,
                                                ColorBuffer& color, DepthBuffer& depth) {
  FillSpotStripeSpan4(s, spotMap, stripes, color, depth);
}

ORBIS_TARGET_AVX2 void FillSpotStripeSpanAvx2(const SpotSpan& s, const Image32& spotMap, const Image32& stripes,
                                              ColorBuffer& color, DepthBuffer& depth) {
  FillSpotStripeSpan8(s, spotMap, stripes, color, depth);
}

void FillSpotStripeSpan(const SpotSpan& s, const Image32& spotMap, const Image32& stripes, ColorBuffer& color,
                        DepthBuffer& depth) {
  CallForm<FillSpotStripeSpanScalar, FillSpotStripeSpanSse41, FillSpotStripeSpanAvx2>(simd::WidestSpanForm(), s,
                                                                                      spotMap, stripes, color, depth);
}

void DrawSpotStripeSpan(int32_t row, const SpotEnd& longEnd, const SpotEnd& shortEnd, const Image32& spotMap,
                        const Image32& stripes, ColorBuffer& color, DepthBuffer& depth) {
  SpotSpan s;
  if (SetupSpan<kSpotCount, SpotSpanRule>(row, longEnd, shortEnd, s))
    FillSpotStripeSpan(s, spotMap, stripes, color, depth);
}

void DrawSpotStripeTriangleAs(simd::SpanForm form, const ScreenVertex v[3], const TexCoord tex[3],
                              const MapCoord map[3], const Image32& spotMap, const Image32& stripes, ColorBuffer& color,
                              DepthBuffer& depth, RowBand band) {
  SpotVertex sorted[3];
  EnterSpotVertices(v, tex, map, sorted);
  SortByRow(sorted);
  if (IsTriviallyRejected(sorted)) return;
  // All spans first (their cache lines fetched meanwhile), then their pixels.
  SpotSpan spans[kScreenHeight];
  const int count = SetUpFaceSpans<kSpotCount, SpotSpanRule>(sorted, band, color, depth, spans);
  FillSpansAs<FillSpotStripeSpanScalar, FillSpotStripeSpan4, FillSpotStripeSpan8>(form, spans, count, spotMap, stripes,
                                                                                 color, depth);
}

void DrawSpotStripeTriangle(const ScreenVertex v[3], const TexCoord tex[3], const MapCoord map[3],
                            const Image32& spotMap, const Image32& stripes, ColorBuffer& color, DepthBuffer& depth,
                            RowBand band) {
  DrawSpotStripeTriangleAs(simd::WidestSpanForm(), v, tex, map, spotMap, stripes, color, depth, band);
}
