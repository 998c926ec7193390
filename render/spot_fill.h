#pragma once
// What the fillers of render modes 3, 6 and 7 share: the order of their six
// walked quantities, the entry of their vertices, the two slope forms scaled
// by slopeScale, the byte-by-byte product of two texels and the scalar
// pixel loop.
#include <cstdint>

#include "render/edge_walk.h"
#include "render/shading_inputs.h"
#include "scene/state.h"

// Quantities of the walk and the span: 0 = x, then depth, u, v, mx, my, all 24.8.
enum SpotQuantity { kSpotDepth = 1, kSpotU = 2, kSpotV = 3, kSpotMx = 4, kSpotMy = 5, kSpotCount = 6 };
using SpotVertex = SetupVertex<kSpotCount>;
using SpotEnd = EdgeValues<kSpotCount>;
using SpotSpan = SpanSetup<kSpotCount>;

inline void EnterSpotVertices(const ScreenVertex v[3], const TexCoord tex[3], const MapCoord map[3],
                              SpotVertex out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = {v[i].y, {v[i].x, v[i].depth, tex[i].u, tex[i].v, map[i].mx, map[i].my}};
}

// The values are entered x 256 but their edge slopes are scaled by 255, so an
// edge advances them by delta x 255/256 over its height. The factor is the
// fixed setting, read from the defaults because nothing ever changes it.
constexpr float kSlopeScale = static_cast<float>(ViewSettings{}.slopeScale);

// Mode 3: delta x (slopeScale / dy), through the reciprocal of dy / slopeScale,
// every step in single precision. dy is never 0 here.
inline int32_t ReciprocalScaledSlope(int16_t delta, int16_t dy) {
  const float rowsPerScale = static_cast<float>(dy) / kSlopeScale;
  const float reciprocal = 1.0f / rowsPerScale;
  return RoundFloatToInt32(static_cast<float>(delta) * reciprocal);
}

// Mode 7: delta / (dy / slopeScale), a true single-precision division.
inline int32_t QuotientScaledSlope(int16_t delta, int16_t dy) {
  return RoundFloatToInt32(static_cast<float>(delta) / (static_cast<float>(dy) / kSlopeScale));
}

#if ORBIS_SPAN_SLOPE_LANES
// RoundedSpanSlope of every quantity, four at a time (x's lane, and
// depth's where it steps otherwise, are overwritten afterwards).
inline void RoundedSpotSlopes(const SpotEnd& left, const SpotEnd& right, int16_t width, int32_t step[kSpotCount]) {
  for (int first = 0; first < kSpotCount; first += 4)
    StoreQuantityLanes<kSpotCount>(
        step, first, RoundedSpanSlopes4(QuantityLanes(left, first), QuantityLanes(right, first), width));
}
#endif

#if ORBIS_SPAN_SLOPE_LANES
// QuotientScaledSlope of four 16-bit differences over one edge, lane by lane.
inline __m128i QuotientScaledSlopes4(__m128i delta, int16_t dy) {
  return _mm_cvtps_epi32(_mm_div_ps(_mm_cvtepi32_ps(delta), _mm_set1_ps(static_cast<float>(dy) / kSlopeScale)));
}
#endif

// Modes 3 and 6: depth steps across a span by the truncating rule, the four
// texture values by increments rounded in single precision.
struct SpotSpanRule : DefaultFillRule {
  static int32_t SpanSlope(int i, int32_t left, int32_t right, int16_t width) {
    return i >= kSpotU ? RoundedSpanSlope(left, right, width) : TruncatingSpanSlope(left, right, width);
  }
#if ORBIS_SPAN_SLOPE_LANES
  // The reciprocal form gives the truncated quotient.
  static void SpanSlopes(const SpotEnd& left, const SpotEnd& right, int16_t width, int32_t step[kSpotCount]) {
    RoundedSpotSlopes(left, right, width, step);
    step[kSpotDepth] = ReciprocalSpanSlope(left.q[kSpotDepth], right.q[kSpotDepth], width);
  }
#endif
};

// Each of the four bytes (s x t) >> 8: 255 x 255 gives 254.
inline uint32_t MultiplyTexels(uint32_t s, uint32_t t) {
  uint32_t product = 0;
  for (int shift = 0; shift < 32; shift += 8)
    product |= MultiplyColorBytes((s >> shift) & 0xFFu, (t >> shift) & 0xFFu) << shift;
  return product;
}

// The scalar rule's pixel loop: a pixel nearer than its cell takes
// texel(u, v, mx, my) and its depth (a black one keeps its depth too).
template <class Texel>
inline void FillSpotSpanScalar(const SpotSpan& s, ColorBuffer& color, DepthBuffer& depth, const Texel& texel) {
  const int32_t first = s.row * kScreenWidth + s.left;
  int32_t z = s.value[kSpotDepth], u = s.value[kSpotU], v = s.value[kSpotV];
  int32_t mx = s.value[kSpotMx], my = s.value[kSpotMy];
  for (int32_t k = 0; k < s.count; ++k) {
    if (z < depth.cells[first + k]) {
      color.pixels[first + k] = texel(u, v, mx, my);
      depth.cells[first + k] = z;
    }
    z = WrapAdd32(z, s.step[kSpotDepth]);
    u = WrapAdd32(u, s.step[kSpotU]);
    v = WrapAdd32(v, s.step[kSpotV]);
    mx = WrapAdd32(mx, s.step[kSpotMx]);
    my = WrapAdd32(my, s.step[kSpotMy]);
  }
}
