// The spot light map through a per-light table of LightResponse results.
// A light's value at a texel depends on its offsets p and k only through
// p^2 + k^2, so each distinct squared distance is evaluated once, in
// extended precision by LightResponse itself, instead of once per texel.
#include <cmath>

#include "lighting/light_maps.h"
#include "lighting/light_maps_reference.h"
#include "lighting/texel.h"
#include "base/lane_intrinsics.h"
#include "base/numeric.h"
#include "base/worker_pool.h"

namespace {

constexpr int kWindow = 256;  // the square window of a spot reaches +-256 texels, both ends included
// From this squared distance on d >= 256, so s clamps to 0: one floor value.
constexpr int kFloorDistanceSquared = kWindow * kWindow;

// The squared distances a texel inside the window can have: p^2 + k^2 for
// some 0 <= k <= p < 256 (the rest are never read, so never computed).
struct SquaredDistanceSet {
  bool occurs[kFloorDistanceSquared];
};
constexpr SquaredDistanceSet FindSquaredDistances() {
  SquaredDistanceSet set{};
  for (int p = 0; p < kWindow; ++p)
    for (int k = 0; k <= p && p * p + k * k < kFloorDistanceSquared; ++k) set.occurs[p * p + k * k] = true;
  return set;
}
constexpr SquaredDistanceSet kSquaredDistances = FindSquaredDistances();

// Each light's responses by squared distance below kFloorDistanceSquared,
// plus the floor at the last index. Static so that a TAB press allocates
// nothing; one map is built at a time.
uint32_t responseBySquaredDistance[kLightCount][kFloorDistanceSquared + 1];

Extended SpotIntensity(const ViewSettings& view, int squaredDistance) {
  const Extended d = SquareRoot(static_cast<Extended>(squaredDistance));
  Extended s = (view.spotRadius - d) * view.spotGain / view.spotRadius;
  if (!(s < view.intensityMax)) s = view.intensityMax;
  if (!(s > view.intensityMin)) s = view.intensityMin;
  return s;
}

// The texel's whole-texel offset from the spot centre along one axis.
int SpotOffset(int texelOffset, int32_t halfSize, float direction) {
  return RoundToInt16(texelOffset - static_cast<Extended>(halfSize) * direction);
}

uint32_t MaxPerChannel(uint32_t a, uint32_t b) {
  return static_cast<uint32_t>(
      _mm_cvtsi128_si32(_mm_max_epu8(_mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b)))));
}

// Where a light's window lies along the columns.
struct LightColumns {
  int squaredP[kMapSize];
  bool inWindow[kMapSize];
};

// Each light's, for the fill under way (as the responses).
LightColumns spotColumns[kLightCount];

void FindLightColumns(const LightRecord& light, const ViewSettings& view, LightColumns& columns) {
  for (int column = 0; column < kMapSize; ++column) {
    const int p = SpotOffset(column - 256, view.mapHalfWidth, light.direction.x);
    columns.inWindow[column] = p >= -kWindow && p <= kWindow;
    columns.squaredP[column] = p * p;
  }
}

// Raises every texel of one row in the light's window to the light's
// response (per-channel maximum, so the order of the lights does not matter).
void RaiseRowByLight(const LightRecord& light, const uint32_t responses[], const LightColumns& columns,
                     const ViewSettings& view, int row, uint32_t* out) {
  const int k = SpotOffset(row - 256, view.mapHalfHeight, light.direction.y);
  if (k < -kWindow || k > kWindow) return;
  for (int column = 0; column < kMapSize; ++column) {
    if (!columns.inWindow[column]) continue;
    int squaredDistance = columns.squaredP[column] + k * k;
    if (squaredDistance > kFloorDistanceSquared) squaredDistance = kFloorDistanceSquared;
    out[column] = MaxPerChannel(out[column], responses[squaredDistance]);
  }
}

}  // namespace

bool SpotMapUsesResponseTables(const ViewSettings& view) {
  // The tables end where the fall-off reaches 0, at the window's edge; a
  // different radius would need entries past them.
  return view.spotRadius == kWindow;
}

void FindSpotColumns(const LightTable& table, const ViewSettings& view) {
  const int lightCount = VisitedLightCount(table);
  for (int i = 0; i < lightCount; ++i) FindLightColumns(table.lights[i], view, spotColumns[i]);
}

void FillSpotResponses(const LightTable& table, const ViewSettings& view, int piece, int pieceCount) {
  const int lightCount = VisitedLightCount(table);
  const WorkRange share = ShareOf(kFloorDistanceSquared + 1, piece, pieceCount);
  for (int d = share.first; d < share.end; ++d) {
    if (d < kFloorDistanceSquared && !kSquaredDistances.occurs[d]) continue;
    const Extended intensity = SpotIntensity(view, d);
    for (int i = 0; i < lightCount; ++i)
      responseBySquaredDistance[i][d] = PackTexel(LightResponse(table.lights[i], intensity));
  }
}

void RaiseSpotRows(const LightTable& table, const ViewSettings& view, Image32& map, int firstRow, int endRow) {
  const int lightCount = VisitedLightCount(table);
  for (int row = firstRow; row < endRow; ++row) {
    uint32_t* out = &map.texels[row * kMapSize];
    for (int column = 0; column < kMapSize; ++column) out[column] = 0;
    for (int i = 0; i < lightCount; ++i)
      RaiseRowByLight(table.lights[i], responseBySquaredDistance[i], spotColumns[i], view, row, out);
    for (int column = 0; column < kMapSize; ++column) out[column] |= 0xFF000000u;
  }
}

void BuildSpotLightMap(const LightTable& table, const ViewSettings& view, Image32& map) {
  if (!SpotMapUsesResponseTables(view)) {
    BuildSpotLightMapReference(table, view, map);
    return;
  }
  FindSpotColumns(table, view);
  FillSpotResponses(table, view, 0, 1);
  RaiseSpotRows(table, view, map, 0, kMapSize);
}
