// One whole frame after an arbitrary key sequence. The scene is prepared
// once per process; every input starts again from the start-up view and
// lights, so each input alone decides what is drawn. The mesh arrays past
// the knot's counts are poisoned: no frame may touch a vertex that is not there.
//
// Input: byte 0 is the frame counter (0..255); then a stream of operations,
// each one byte (low three bits the kind) plus its operands:
//   0 SPACE   1 TAB, seed = next two bytes   2 zoom in   3 zoom out
//   4 a run of (next byte x 4 + 1) zoom-ins   5 the same run of zoom-outs
//     (runs of a few hundred reach a scale of infinity, or the floor of
//     zooming out, 2^-148, where 0.8 and 1.2 times it round back to it)
//   6 key-down of the virtual key in the next two bytes (any key, known or not)
//   7 another message: number and wParam from the next four bytes
// The operation byte's upper bits ask for an extra frame after it, so keys
// also land between frames of a sequence, as in the frame loop.
//
// The frames are drawn by a pool of worker threads, its size picked from the
// input's bytes; the last frame is drawn again on one thread, and any
// difference in colour or depth is a failure.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/startup.h"
#include "app/window_proc.h"
#include "mesh_guard.h"
#include "render/frame.h"
#include "scene/state.h"
#include "base/worker_pool.h"

namespace {

constexpr int kMaxTabs = 4;    // each TAB rebuilds both light maps: keep inputs fast
constexpr int kMaxFrames = 4;  // frames rendered per input, the last included

Scene scene;
constexpr int kThreadCounts[] = {2, 3, 5, 8, 16};
constexpr int kPoolCount = sizeof kThreadCounts / sizeof kThreadCounts[0];
WorkerPool pools[kPoolCount];
ColorBuffer sharedColor;
DepthBuffer sharedDepth;
LightTable startLights;
uint16_t startRandomState;
Image32* startSphereMap;
Image32* startSpotMap;
bool lightsChanged = false;
uint16_t nextSeed = 0;

uint16_t ReadSeed() { return nextSeed; }

struct Reader {
  const uint8_t* data;
  size_t size;
  uint8_t Byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
};

void Send(uint32_t message, uintptr_t wParam) {
  HandleWindowMessage(scene, message, wParam, ReadSeed);
  // The keyboard keeps the mode in 0..7; nothing else may move it.
  if (scene.view.renderMode > 7) std::abort();
}

void RenderOne() {
  RenderFrame(scene);
  scene.frameCounter = (scene.frameCounter + 1) & 255;
}

// The pool of an input: the same for every run of it.
WorkerPool* PoolFor(const uint8_t* data, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum += data[i];
  return &pools[sum % kPoolCount];
}

// The last frame once more on this thread alone: it must equal the pool's.
void CheckAgainstOneThread() {
  sharedColor = scene.colorBuffer;
  sharedDepth = scene.depthBuffer;
  scene.workers = nullptr;
  scene.frameCounter = (scene.frameCounter - 1) & 255;
  RenderOne();
  if (std::memcmp(&sharedColor, &scene.colorBuffer, sizeof(ColorBuffer)) != 0 ||
      std::memcmp(&sharedDepth, &scene.depthBuffer, sizeof(DepthBuffer)) != 0)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PrepareScene(scene);
  PoisonUnusedMesh(scene.mesh);
  for (int i = 0; i < kPoolCount; ++i) StartWorkerPool(pools[i], kThreadCounts[i]);
  startLights = scene.lightTable;
  startRandomState = scene.randomState;
  startSphereMap = new Image32(scene.sphereLightMap);
  startSpotMap = new Image32(scene.spotLightMap);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  scene.view = ViewSettings{};
  if (lightsChanged) {
    scene.lightTable = startLights;
    scene.randomState = startRandomState;
    scene.sphereLightMap = *startSphereMap;
    scene.spotLightMap = *startSpotMap;
    lightsChanged = false;
  }
  scene.workers = PoolFor(data, size);
  Reader in{data, size};
  scene.frameCounter = in.Byte();
  int tabs = 0, frames = 0;
  while (in.size > 0) {
    const uint8_t op = in.Byte();
    switch (op & 7) {
      case 0: Send(kWmKeyDown, kVkSpace); break;
      case 1:
        nextSeed = in.Word();
        if (tabs++ < kMaxTabs) {
          Send(kWmKeyDown, kVkTab);
          lightsChanged = true;
        }
        break;
      case 2: Send(kWmKeyDown, kVkAdd); break;
      case 3: Send(kWmKeyDown, kVkSubtract); break;
      case 4:
      case 5: {
        const int count = in.Byte() * 4 + 1;
        for (int i = 0; i < count; ++i) Send(kWmKeyDown, (op & 7) == 4 ? kVkAdd : kVkSubtract);
        break;
      }
      case 6: {
        const uint16_t key = in.Word();
        if (key != kVkTab) Send(kWmKeyDown, key);  // TAB goes through its own capped case
        break;
      }
      case 7: {
        const uint16_t message = in.Word();
        const uint16_t wParam = in.Word();
        if (!(message == kWmKeyDown && wParam == kVkTab)) Send(message, wParam);
        break;
      }
    }
    if ((op & 0xC0) == 0xC0 && frames < kMaxFrames - 1) {
      RenderOne();
      ++frames;
    }
  }
  RenderOne();
  CheckAgainstOneThread();
  return 0;
}
