// Render mode 3: the spot light map read at the normal's map position, bent
// by the slope of the noise at the pixel's texture position.
#include "render/bump_spot_triangle.h"

#include "render/span_forms.h"
#include "render/spot_lanes_avx2.h"
#include "render/spot_lanes_sse41.h"

namespace {

// x and depth step by the common truncating rule; u, v, mx, my by the
// single-precision reciprocal form scaled by slopeScale.
struct BumpSpotRule : SpotSpanRule {
  static int32_t EdgeSlope(int i, int16_t delta, int16_t dy) {
    return i >= kSpotU ? ReciprocalScaledSlope(delta, dy) : DefaultFillRule::EdgeSlope(i, delta, dy);
  }
};

struct BumpSpotShade4 {
  const Image8& noise;
  const Image32& spotMap;
  ORBIS_TARGET_SSE41 simd::I32x4 operator()(simd::I32x4 u, simd::I32x4 v, simd::I32x4 mx, simd::I32x4 my) const {
    return spot_lanes4::BumpSpotTexels(u, v, mx, my, spot_lanes4::FindWindow(TexelIndex4(u, v)), noise, spotMap);
  }
};

#if ORBIS_HAVE_AVX2
struct BumpSpotShade {
  const Image8& noise;
  const Image32& spotMap;
  [[gnu::always_inline]] ORBIS_TARGET_AVX2 spot_lanes::I32x8 operator()(spot_lanes::I32x8 u, spot_lanes::I32x8 v,
                                                                        spot_lanes::I32x8 mx, spot_lanes::I32x8 my,
                                                                        spot_lanes::I32x8 pass) const {
    using namespace spot_lanes;
    const I32x8 centre = TexelIndex8(u, v);
    return BumpSpotTexels(u, v, mx, my, centre, FindWindow(centre), pass, noise, spotMap);
  }
};
#endif

}  // namespace

uint32_t BumpSpotTexel(int32_t u, int32_t v, int32_t mx, int32_t my, const Image8& noise, const Image32& spotMap) {
  // The map position is read as unsigned: a negative one is never inside.
  if (mx < 0 || my < 0) return 0;
  // The noise is one ring of bytes: neighbours past a row's end come from the
  // next row, rows past the last from the first.
  const uint32_t centre = (static_cast<uint32_t>(FloorFixed(v)) << 9) + static_cast<uint32_t>(FloorFixed(u));
  const auto height = [&noise](uint32_t index) { return static_cast<int32_t>(noise.texels[index & (kMapTexels - 1)]); };
  const int32_t gx = height(centre - 1) - height(centre + 1);
  const int32_t gy = height(centre - kMapSize) - height(centre + kMapSize);
  const int32_t column = gx + FloorFixed(mx);
  const int32_t row = gy + FloorFixed(my);
  if (column < 0 || column >= kMapSize || row < 0 || row >= kMapSize) return 0;
  return spotMap.texels[row * kMapSize + column];
}

void FillBumpSpotSpanScalar(const SpotSpan& s, const Image8& noise, const Image32& spotMap, ColorBuffer& color,
                            DepthBuffer& depth) {
  FillSpotSpanScalar(s, color, depth, [&](int32_t u, int32_t v, int32_t mx, int32_t my) {
    return BumpSpotTexel(u, v, mx, my, noise, spotMap);
  });
}

namespace {

// One span by each grouped form, inlined into the loops over a face's spans.
ORBIS_TARGET_SSE41 inline void FillBumpSpotSpan4(const SpotSpan& s, const Image8& noise, const Image32& spotMap,
                                                 ColorBuffer& color, DepthBuffer& depth) {
  spot_lanes4::FillSpotSpan(s, color, depth, BumpSpotShade4{noise, spotMap},
                            [&](const SpotSpan& rest) { FillBumpSpotSpanScalar(rest, noise, spotMap, color, depth); });
}

#if ORBIS_HAVE_AVX2
[[gnu::always_inline]] ORBIS_TARGET_AVX2 inline void FillBumpSpotSpan8(const SpotSpan& s, const Image8& noise,
                                                                       const Image32& spotMap, ColorBuffer& color,
                                                                       DepthBuffer& depth) {
  spot_lanes::FillSpotSpan(s, color, depth, BumpSpotShade{noise, spotMap});
}
#else
// (Only the four lanes of WebAssembly: never entered there.)
inline void FillBumpSpotSpan8(const SpotSpan& s, const Image8& noise, const Image32& spotMap, ColorBuffer& color,
                              DepthBuffer& depth) {
  FillBumpSpotSpan4(s, noise, spotMap, color, depth);
}
#endif

}  // namespace

ORBIS_TARGET_SSE41 void FillBumpSpotSpanSse41(const SpotSpan& s, const Image8& noise, const Image32& spotMap,
                                              ColorBuffer& color, DepthBuffer& depth) {
  FillBumpSpotSpan4(s, noise, spotMap, color, depth);
}

ORBIS_TARGET_AVX2 void FillBumpSpotSpanAvx2(const SpotSpan& s, const Image8& noise, const Image32& spotMap,
                                            ColorBuffer& color, DepthBuffer& depth) {
  FillBumpSpotSpan8(s, noise, spotMap, color, depth);
}

void FillBumpSpotSpan(const SpotSpan& s, const Image8& noise, const Image32& spotMap, ColorBuffer& color,
                      DepthBuffer& depth) {
  CallForm<FillBumpSpotSpanScalar, FillBumpSpotSpanSse41, FillBumpSpotSpanAvx2>(simd::WidestSpanForm(), s, noise,
                                                                                spotMap, color, depth);
}

void DrawBumpSpotSpan(int32_t row, const SpotEnd& longEnd, const SpotEnd& shortEnd, const Image8& noise,
                      const Image32& spotMap, ColorBuffer& color, DepthBuffer& depth) {
  SpotSpan s;
  if (SetupSpan<kSpotCount, BumpSpotRule>(row, longEnd, shortEnd, s)) FillBumpSpotSpan(s, noise, spotMap, color, depth);
}

void DrawBumpSpotTriangleAs(simd::SpanForm form, const ScreenVertex v[3], const TexCoord tex[3], const MapCoord map[3],
                            const Image8& noise, const Image32& spotMap, ColorBuffer& color, DepthBuffer& depth,
                            RowBand band) {
  SpotVertex sorted[3];
  EnterSpotVertices(v, tex, map, sorted);
  SortByRow(sorted);
  if (IsTriviallyRejected(sorted)) return;
  // All spans first (their cache lines fetched meanwhile), then their pixels.
  SpotSpan spans[kScreenHeight];
  const int count = SetUpFaceSpans<kSpotCount, BumpSpotRule>(sorted, band, color, depth, spans);
  FillSpansAs<FillBumpSpotSpanScalar, FillBumpSpotSpan4, FillBumpSpotSpan8>(form, spans, count, noise, spotMap, color,
                                                                           depth);
}

void DrawBumpSpotTriangle(const ScreenVertex v[3], const TexCoord tex[3], const MapCoord map[3], const Image8& noise,
                          const Image32& spotMap, ColorBuffer& color, DepthBuffer& depth, RowBand band) {
  DrawBumpSpotTriangleAs(simd::WidestSpanForm(), v, tex, map, noise, spotMap, color, depth, band);
}
