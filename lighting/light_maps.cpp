// The TAB rebuild on every worker: the spot responses and the sphere map's
// rows first, then the spot map's rows, which read all the responses.
#include "lighting/light_maps.h"

namespace {

struct LightMapWork {
  const LightTable* table;
  const ViewSettings* view;
  Image32* sphereMap;
  Image32* spotMap;
};

void FillResponsesAndSphereRows(void* context, int worker, int threadCount) {
  const LightMapWork& work = *static_cast<const LightMapWork*>(context);
  FillSpotResponses(*work.table, *work.view, worker, threadCount);
  const WorkRange rows = ShareOf(kMapSize, worker, threadCount);
  BuildSphereLightMapRows(*work.table, *work.view, *work.sphereMap, rows.first, rows.end);
}

void RaiseSpotMapRows(void* context, int worker, int threadCount) {
  const LightMapWork& work = *static_cast<const LightMapWork*>(context);
  const WorkRange rows = ShareOf(kMapSize, worker, threadCount);
  RaiseSpotRows(*work.table, *work.view, *work.spotMap, rows.first, rows.end);
}

void BuildSphereMapRows(void* context, int worker, int threadCount) {
  const LightMapWork& work = *static_cast<const LightMapWork*>(context);
  const WorkRange rows = ShareOf(kMapSize, worker, threadCount);
  BuildSphereLightMapRows(*work.table, *work.view, *work.sphereMap, rows.first, rows.end);
}

}  // namespace

void BuildLightMaps(const LightTable& table, const ViewSettings& view, Image32& sphereMap, Image32& spotMap,
                    WorkerPool* workers) {
  if (workers == nullptr) {
    BuildSphereLightMap(table, view, sphereMap);
    BuildSpotLightMap(table, view, spotMap);
    return;
  }
  LightMapWork work{&table, &view, &sphereMap, &spotMap};
  if (!SpotMapUsesResponseTables(view)) {
    RunOnWorkers(*workers, BuildSphereMapRows, &work);
    BuildSpotLightMap(table, view, spotMap);
    return;
  }
  RunOnWorkers(*workers, FillResponsesAndSphereRows, &work);
  RunOnWorkers(*workers, RaiseSpotMapRows, &work);
}
