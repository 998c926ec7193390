#include "app/window_proc.h"

#include "lighting/light_maps.h"
#include "lighting/lights.h"

namespace {

void HandleKeyDown(Scene& scene, uintptr_t virtualKey, uint16_t (*readSeed)()) {
  ViewSettings& view = scene.view;
  switch (virtualKey) {
    case kVkSpace: view.renderMode = static_cast<uint8_t>(view.renderMode + 1 == 8 ? 0 : view.renderMode + 1); break;
    case kVkTab:
      // Both maps are rebuilt before we return, so no frame sees a half-built map.
      RandomizeLights(scene.lightTable, scene.randomState, readSeed());
      NormalizeLights(scene.lightTable);
      BuildLightMaps(scene.lightTable, view, scene.sphereLightMap, scene.spotLightMap, scene.workers);
      break;
    case kVkAdd: view.scale = view.scale * view.zoomInFactor; break;
    case kVkSubtract: view.scale = view.scale * view.zoomOutFactor; break;
    default: break;
  }
}

}  // namespace

MessageResult HandleWindowMessage(Scene& scene, uint32_t message, uintptr_t wParam, uint16_t (*readSeed)()) {
  switch (message) {
    case kWmKeyDown:
      // Every key-down is ours, known or not; repeats act as new presses.
      if (wParam == kVkEscape) return MessageResult::kQuit;
      HandleKeyDown(scene, wParam, readSeed);
      return MessageResult::kHandled;
    case kWmDestroy: return MessageResult::kQuit;
    default: return MessageResult::kPassToDefault;
  }
}
