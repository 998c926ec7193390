#pragma once
// What the fillers of render modes 3, 6 and 7 share: the order of their six
// walked quantities, the entry of their vertices, the two slope forms scaled
// by slopeScale and the bump-mapped light texel of modes 3 and 7 (its lane
// form: render/spot_lanes.h).
#include <cstdint>

#include "render/edge_walk.h"
#include "render/fill_face.h"
#include "render/texel_address.h"
#include "scene/state.h"

// Quantities of the walk and the span: 0 = x, then depth, u, v, mx, my, all 24.8.
enum SpotQuantity { kSpotDepth = 1, kSpotU = 2, kSpotV = 3, kSpotMx = 4, kSpotMy = 5, kSpotCount = 6 };
using SpotEnd = EdgeValues<kSpotCount>;
using SpotSpan = SpanSetup<kSpotCount>;

inline void EnterSpotVertices(const ScreenVertex v[3], const TexCoord tex[3], const MapCoord map[3],
                              SetupVertex<kSpotCount> out[3]) {
  for (int i = 0; i < 3; ++i)
    PutSetupVertex(out[i], v[i].y, v[i].x, v[i].depth, tex[i].u, tex[i].v, map[i].mx, map[i].my);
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
// u, v, mx, my of a span end, from the lanes it is stepped in.
inline __m128i TextureLanes(const SpotEnd& e) {
  static_assert(kSpotU == 2 && kSpotMy == 5);
  return _mm_castpd_si128(
      _mm_shuffle_pd(_mm_castsi128_pd(QuantityLanes(e, 0)), _mm_castsi128_pd(QuantityLanes(e, 4)), 1));
}

// RoundedSpanSlope of every quantity, four at a time (x's lane, and
// depth's where it steps otherwise, are overwritten afterwards).
inline void RoundedSpotSlopes(const SpotEnd& left, const SpotEnd& right, int16_t width, int32_t step[kSpotCount]) {
  for (int first = 0; first < kSpotCount; first += 4)
    StoreQuantityLanes<kSpotCount>(step, first,
                                   RoundedSpanSlopes4(QuantityLanes(left, first), QuantityLanes(right, first), width));
}
#endif

namespace spot_fill_detail {

// dy / slopeScale and its reciprocal for the heights of on-screen edges,
// each rounded to float as the rules round them (the compiler's float
// arithmetic is the run time's, round to nearest even): they are one and
// two divisions at the head of every edge, and a frame of small faces has
// a hundred thousand edges or more.
constexpr int kTabledHeights = 1024;
struct ScaledRowTable {
  float rowsPerScale[kTabledHeights];
  float reciprocal[kTabledHeights];
  constexpr ScaledRowTable() : rowsPerScale(), reciprocal() {
    for (int dy = 1; dy < kTabledHeights; ++dy) {
      rowsPerScale[dy] = static_cast<float>(dy) / kSlopeScale;
      reciprocal[dy] = 1.0f / rowsPerScale[dy];
    }
  }
};
inline constexpr ScaledRowTable kScaledRows{};

}  // namespace spot_fill_detail

// static_cast<float>(dy) / kSlopeScale.
inline float RowsPerScale(int16_t dy) {
  using namespace spot_fill_detail;
  return dy > 0 && dy < kTabledHeights ? kScaledRows.rowsPerScale[dy] : static_cast<float>(dy) / kSlopeScale;
}

// 1.0f / RowsPerScale(dy).
inline float ScaledRowReciprocal(int16_t dy) {
  using namespace spot_fill_detail;
  return dy > 0 && dy < kTabledHeights ? kScaledRows.reciprocal[dy] : 1.0f / RowsPerScale(dy);
}

#if ORBIS_SPAN_SLOPE_LANES
// ReciprocalScaledSlope of four 16-bit differences over one edge, lane by lane.
inline __m128i ReciprocalScaledSlopes4(__m128i delta, int16_t dy) {
  return RoundLanesToInt32(_mm_mul_ps(_mm_cvtepi32_ps(delta), _mm_set1_ps(ScaledRowReciprocal(dy))));
}

// QuotientScaledSlope of four 16-bit differences over one edge, lane by lane.
inline __m128i QuotientScaledSlopes4(__m128i delta, int16_t dy) {
  return RoundLanesToInt32(_mm_div_ps(_mm_cvtepi32_ps(delta), _mm_set1_ps(RowsPerScale(dy))));
}
#endif

// Modes 3 and 6: depth steps across a span by the truncating rule, the four
// texture values by increments rounded in single precision.
struct SpotSpanRule : DefaultFillRule {
  static int32_t SpanSlope(int i, int32_t left, int32_t right, int16_t width) {
    return i >= kSpotU ? RoundedSpanSlope(left, right, width) : TruncatingSpanSlope(left, right, width);
  }
#if ORBIS_SPAN_SLOPE_LANES
  static __m128i EdgeSlopeLanes(int /*first*/, __m128i delta, int16_t dy) { return TruncatingEdgeSlopes4(delta, dy); }
  // The four texture values in one group of lanes, one division for all;
  // the reciprocal form gives depth's truncated quotient.
  static void SpanSlopes(const SpotEnd& left, const SpotEnd& right, int16_t width, int32_t step[kSpotCount]) {
    const __m128i rounded = RoundedSpanSlopes4(TextureLanes(left), TextureLanes(right), width);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(step + kSpotU), rounded);
    step[kSpotDepth] = ReciprocalSpanSlope(left.q[kSpotDepth], right.q[kSpotDepth], width);
  }
#endif
};

// The spot light map read at the normal's map position (mx, my), moved by the
// slope of the noise at the texture position (u, v); black off the map.
// Modes 3 and 7 (values in 24.8).
inline uint32_t BumpSpotTexel(int32_t u, int32_t v, int32_t mx, int32_t my, const Image8& noise,
                              const Image32& spotMap) {
  // The map position is read as unsigned: a negative one is never inside.
  if (mx < 0 || my < 0) return 0;
  // The noise is one ring of bytes: neighbours past a row's end come from the
  // next row, rows past the last from the first (each neighbour is reduced
  // to the image on its own).
  const uint32_t centre = TexelOffset(u, v);
  const auto height = [&noise](uint32_t index) { return static_cast<int32_t>(noise.texels[index & kTexelIndexMask]); };
  const int32_t gx = height(centre - 1) - height(centre + 1);
  const int32_t gy = height(centre - kMapSize) - height(centre + kMapSize);
  const int32_t column = gx + FloorFixed(mx);
  const int32_t row = gy + FloorFixed(my);
  if (column < 0 || column >= kMapSize || row < 0 || row >= kMapSize) return 0;
  return spotMap.texels[row * kMapSize + column];
}

// What the three spot fillers' rules share besides the walk: the quantities
// and how a face is filled.
struct SpotFill {
  static constexpr int kCount = kSpotCount;
  static constexpr int kDepth = kSpotDepth;
  static constexpr FaceOrder kOrder = FaceOrder::kSpansFirst;
  static constexpr bool kShortSpansScalar = true;
};
