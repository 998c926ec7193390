#pragma once
#include "render/shading_inputs.h"
#include "render/cpu_features.h"
#include "render/spot_fill.h"
#include "scene/state.h"

// Render mode 3: the spot light map read through normals bent by the noise slope.
void DrawBumpSpotTriangle(const ScreenVertex v[3], const TexCoord tex[3], const MapCoord map[3], const Image8& noise,
                          const Image32& spotMap, ColorBuffer& color, DepthBuffer& depth, RowBand band = kAllRows);
// The same with a given pixel loop (one the processor runs: simd::SpanFormRuns).
void DrawBumpSpotTriangleAs(simd::SpanForm form, const ScreenVertex v[3], const TexCoord tex[3], const MapCoord map[3],
                            const Image8& noise, const Image32& spotMap, ColorBuffer& color, DepthBuffer& depth,
                            RowBand band = kAllRows);

// The noise-displaced spot-light lookup shared with render mode 7 (values in 24.8).
uint32_t BumpSpotTexel(int32_t u, int32_t v, int32_t mx, int32_t my, const Image8& noise, const Image32& spotMap);

// One row between the long-edge end and the short-edge end (either may be left).
void DrawBumpSpotSpan(int32_t row, const SpotEnd& longEnd, const SpotEnd& shortEnd, const Image8& noise,
                      const Image32& spotMap, ColorBuffer& color, DepthBuffer& depth);

// The pixel loop of a clipped span. The scalar form is the rule; the AVX2 form
// and the four-lane SSE4.1 form give the same bits; a grouped form may only
// be called where simd::SpanFormRuns holds. FillBumpSpotSpan picks the fastest.
void FillBumpSpotSpan(const SpotSpan& s, const Image8& noise, const Image32& spotMap, ColorBuffer& color,
                      DepthBuffer& depth);
void FillBumpSpotSpanScalar(const SpotSpan& s, const Image8& noise, const Image32& spotMap, ColorBuffer& color,
                            DepthBuffer& depth);
void FillBumpSpotSpanAvx2(const SpotSpan& s, const Image8& noise, const Image32& spotMap, ColorBuffer& color,
                          DepthBuffer& depth);
void FillBumpSpotSpanSse41(const SpotSpan& s, const Image8& noise, const Image32& spotMap, ColorBuffer& color,
                           DepthBuffer& depth);
