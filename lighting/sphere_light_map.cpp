// The sphere light map in double-precision SSE lanes, two texels at a time.
// Double instead of extended precision, with the order of operations kept,
// gives the same texels for the default lights and for every table a TAB
// seed can produce (tests/light_maps_test.cpp, tools/light_map_check.cpp):
// no channel value of any such table lies near enough to a rounding tie.
#include "lighting/light_maps.h"
#include "lighting/texel.h"
#include "base/lane_intrinsics.h"

namespace {

struct LightLanes {
  __m128d directionX, directionZ;
  __m128d directionYTimesB;  // per row
  __m128d specular[3], diffuse[3], ambient[3], total[3];
  bool sharp;
};

LightLanes LoadLight(const LightRecord& light) {
  LightLanes lanes;
  lanes.directionX = _mm_set1_pd(light.direction.x);
  lanes.directionZ = _mm_set1_pd(light.direction.z);
  lanes.directionYTimesB = _mm_setzero_pd();
  for (int k = 0; k < 3; ++k) {
    lanes.specular[k] = _mm_set1_pd(light.specular[k]);
    lanes.diffuse[k] = _mm_set1_pd(light.diffuse[k]);
    lanes.ambient[k] = _mm_set1_pd(light.ambient[k]);
    lanes.total[k] = _mm_set1_pd(light.diffuse[k] + light.ambient[k] + light.specular[k]);
  }
  lanes.sharp = light.sharpness == 255;
  return lanes;
}

// Both lanes rounded to the nearest whole number, ties to even, with the bits
// of the SSE4.1 rounding (sign of zero included), on the SSE2 baseline:
// below 2^52 adding and subtracting 2^52 leaves the rounded value; from 2^52
// on (and for NaN) the value stays as it is.
__m128d RoundHalfEven(__m128d value) {
  const __m128d signBit = _mm_set1_pd(-0.0);
  const __m128d magnitude = _mm_andnot_pd(signBit, value);
  const __m128d big = _mm_set1_pd(0x1p52);
  const __m128d rounded = _mm_or_pd(_mm_sub_pd(_mm_add_pd(magnitude, big), big), _mm_and_pd(value, signBit));
  const __m128d small = _mm_cmplt_pd(magnitude, big);
  return _mm_or_pd(_mm_and_pd(small, rounded), _mm_andnot_pd(small, value));
}

// LightResponse of one light for two intensities; each channel is raised to
// the light's value in the lanes where `takesPart` is set.
void RaiseByLight(const LightLanes& light, __m128d c, __m128d takesPart, __m128d best[3]) {
  __m128d highlight = _mm_mul_pd(c, c);
  highlight = _mm_mul_pd(highlight, highlight);
  highlight = _mm_mul_pd(highlight, highlight);
  if (light.sharp) {
    highlight = _mm_mul_pd(highlight, highlight);
    highlight = _mm_mul_pd(highlight, highlight);
    highlight = _mm_mul_pd(highlight, highlight);
  }
  for (int k = 0; k < 3; ++k) {
    __m128d value = _mm_add_pd(_mm_mul_pd(highlight, light.specular[k]), _mm_mul_pd(c, light.diffuse[k]));
    value = _mm_add_pd(value, light.ambient[k]);
    value = _mm_div_pd(_mm_mul_pd(value, light.specular[k]), light.total[k]);
    value = RoundHalfEven(value);
    // Channel values are never negative, so a masked 0 leaves the maximum alone.
    best[k] = _mm_max_pd(best[k], _mm_and_pd(value, takesPart));
  }
}

}  // namespace

void BuildSphereLightMap(const LightTable& table, const ViewSettings& view, Image32& map) {
  BuildSphereLightMapRows(table, view, map, 0, kMapSize);
}

void BuildSphereLightMapRows(const LightTable& table, const ViewSettings& view, Image32& map, int firstRow,
                             int endRow) {
  const int lightCount = VisitedLightCount(table);
  LightLanes lights[kLightCount];
  for (int i = 0; i < lightCount; ++i) lights[i] = LoadLight(table.lights[i]);

  const __m128d lower = _mm_set1_pd(view.intensityMin);
  const __m128d upper = _mm_set1_pd(view.intensityMax);
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d signBit = _mm_set1_pd(-0.0);
  const double halfWidth = view.mapHalfWidth, halfHeight = view.mapHalfHeight;

  for (int row = firstRow; row < endRow; ++row) {
    // a and b are multiples of 1/256, so every step up to the root is exact.
    const double b = (row - halfHeight) / halfHeight;
    const __m128d bb = _mm_set1_pd(b * b);
    for (int i = 0; i < lightCount; ++i) {
      lights[i].directionYTimesB = _mm_set1_pd(static_cast<double>(table.lights[i].direction.y) * b);
    }
    uint32_t* out = &map.texels[row * kMapSize];
    for (int column = 0; column < kMapSize; column += 2) {
      const __m128d a =
          _mm_div_pd(_mm_sub_pd(_mm_set_pd(column + 1, column), _mm_set1_pd(halfWidth)), _mm_set1_pd(halfWidth));
      const __m128d under = _mm_andnot_pd(signBit, _mm_sub_pd(_mm_add_pd(_mm_mul_pd(a, a), bb), one));
      // n.z is stored as a float (the double root rounds to the same float as the extended one).
      const __m128d nz = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_xor_pd(_mm_sqrt_pd(under), signBit)));

      __m128d best[3] = {_mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd()};
      for (int i = 0; i < lightCount; ++i) {
        const LightLanes& light = lights[i];
        // DotProduct order: x term last.
        const __m128d c = _mm_add_pd(_mm_mul_pd(light.directionX, a),
                                     _mm_add_pd(light.directionYTimesB, _mm_mul_pd(light.directionZ, nz)));
        // Both bounds strict: a light exactly along n (c = 1) adds nothing.
        const __m128d takesPart = _mm_and_pd(_mm_cmpgt_pd(c, lower), _mm_cmplt_pd(c, upper));
        if (_mm_movemask_pd(takesPart) == 0) continue;
        RaiseByLight(light, c, takesPart, best);
      }
      const __m128i blue = _mm_cvtpd_epi32(best[0]);
      const __m128i green = _mm_slli_epi32(_mm_cvtpd_epi32(best[1]), 8);
      const __m128i red = _mm_slli_epi32(_mm_cvtpd_epi32(best[2]), 16);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + column), _mm_or_si128(_mm_or_si128(blue, green), red));
    }
  }
}
