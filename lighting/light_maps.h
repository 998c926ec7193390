#pragma once
#include <cstdint>

#include "lighting/lights.h"
#include "base/extended.h"
#include "scene/state.h"
#include "base/worker_pool.h"

struct ChannelValues {
  int32_t channel[3];  // blue, green, red, each 0..255
};

// The one lighting formula: a light's weights at intensity c (0 <= c <= 1).
ChannelValues LightResponse(const LightRecord& light, Extended c);

void BuildSphereLightMap(const LightTable& table, const ViewSettings& view, Image32& map);
void BuildSpotLightMap(const LightTable& table, const ViewSettings& view, Image32& map);

// Both maps, bit for bit as the two builders above make them, their work
// shared among the workers (null: this thread alone).
void BuildLightMaps(const LightTable& table, const ViewSettings& view, Image32& sphereMap, Image32& spotMap,
                    WorkerPool* workers);

// The builders' parts that BuildLightMaps shares out. Rows first..end-1 of
// the sphere map:
void BuildSphereLightMapRows(const LightTable& table, const ViewSettings& view, Image32& map, int firstRow, int endRow);
// The spot map in three steps: where each light's window lies along the
// columns, and every light's responses for piece `piece` of `pieceCount` of
// the squared distances (both held until the next fill), then rows
// first..end-1 from them. False for a view whose spot radius the responses
// do not cover.
bool SpotMapUsesResponseTables(const ViewSettings& view);
void FindSpotColumns(const LightTable& table, const ViewSettings& view);
void FillSpotResponses(const LightTable& table, const ViewSettings& view, int piece, int pieceCount);
void RaiseSpotRows(const LightTable& table, const ViewSettings& view, Image32& map, int firstRow, int endRow);
