// The TAB rebuild on every worker: the spot responses and the sphere map's
// rows first, then the spot map's rows, which read all the responses.
#include "lighting/light_maps.h"

#include <atomic>

namespace {

// Pieces small enough that the workers end close together (texels cost
// unequal work: a light adds to only part of the sphere map), the rows' 15 to
// 35 microseconds on one core, and the last ones claimed the smallest; large
// enough that claiming them costs nothing.
constexpr int kResponsePieces = 32;
constexpr int kSphereRowsPerPiece = 2;
constexpr int kSpotRowsPerPiece = 4;
constexpr int kSpherePieces = kMapSize / kSphereRowsPerPiece;
constexpr int kSpotPieces = kMapSize / kSpotRowsPerPiece;
// The spot columns and responses, which come first.
constexpr int kSpotInputPieces = 1 + kResponsePieces;

// The pieces in the order they are claimed: the spot columns, the spot
// responses, the sphere map's rows, then the spot map's rows, which read the
// columns and all the responses.
struct LightMapWork {
  const LightTable* table;
  const ViewSettings* view;
  Image32* sphereMap;
  Image32* spotMap;
  // Claimed pieces are numbered from firstPiece to endPiece - 1: from 0,
  // or, where the spot map is built apart, the sphere map's pieces alone.
  int firstPiece, endPiece;
  std::atomic<int> nextPiece{0};
  std::atomic<int> spotInputsDone{0};  // of the kSpotInputPieces the spot rows wait for
};

void BuildPiece(LightMapWork& work, int piece) {
  const LightTable& table = *work.table;
  const ViewSettings& view = *work.view;
  if (piece == 0) {
    FindSpotColumns(table, view);
  } else if (piece < kSpotInputPieces) {
    FillSpotResponses(table, view, piece - 1, kResponsePieces);
  } else if ((piece -= kSpotInputPieces) < kSpherePieces) {
    BuildSphereLightMapRows(table, view, *work.sphereMap, piece * kSphereRowsPerPiece,
                            (piece + 1) * kSphereRowsPerPiece);
    return;
  } else {
    piece -= kSpherePieces;
    // Every input piece was claimed before this one; most have long ended.
    AwaitCount(work.spotInputsDone, kSpotInputPieces);
    RaiseSpotRows(table, view, *work.spotMap, piece * kSpotRowsPerPiece, (piece + 1) * kSpotRowsPerPiece);
    return;
  }
  work.spotInputsDone.fetch_add(1, std::memory_order_release);
}

void BuildPieces(void* context, int /*worker*/, int /*threadCount*/) {
  LightMapWork& work = *static_cast<LightMapWork*>(context);
  for (int piece; (piece = work.firstPiece + work.nextPiece.fetch_add(1, std::memory_order_relaxed)) < work.endPiece;)
    BuildPiece(work, piece);
}

}  // namespace

void BuildLightMaps(const LightTable& table, const ViewSettings& view, Image32& sphereMap, Image32& spotMap,
                    WorkerPool* workers) {
  if (workers == nullptr) {
    BuildSphereLightMap(table, view, sphereMap);
    BuildSpotLightMap(table, view, spotMap);
    return;
  }
  const bool spotByTables = SpotMapUsesResponseTables(view);
  constexpr int kSphereEnd = kSpotInputPieces + kSpherePieces;
  LightMapWork work{&table,
                    &view,
                    &sphereMap,
                    &spotMap,
                    spotByTables ? 0 : kSpotInputPieces,
                    spotByTables ? kSphereEnd + kSpotPieces : kSphereEnd};
  RunOnWorkers(*workers, BuildPieces, &work);
  if (!spotByTables) BuildSpotLightMap(table, view, spotMap);
}
