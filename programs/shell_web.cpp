// The web page's program: the core as WebAssembly. The page (programs/web/index.html)
// owns the loop, one browser animation frame per frame, and the key queue;
// it calls these functions in the window programs' order: draw a frame,
// advance the counter, show it, then at most one key. Built twice: with
// threads (the page's thread is worker 0 of the pool, as the window
// programs' main thread is) and without.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

#include "app/command_line.h"
#include "app/frame_loop.h"
#include "app/startup.h"
#include "app/window_proc.h"
#include "base/worker_pool.h"
#include "model/user_mesh.h"
#include "render/frame.h"

namespace {

// Two scenes: a user's file is read into the one not shown, so that a
// refused file leaves the running model as it was.
Scene scenes[2];
int shown = 0;
WorkerPool workers;

// What the canvas takes: red, green, blue, then an opaque alpha byte. The
// colour buffer's fourth byte is not alpha; the windows show every pixel opaque.
// Kept as words, one a pixel, in the little-endian order of WebAssembly:
// a loop of whole words, four at a time in SIMD, takes a twelfth of the
// time of one writing byte by byte (on the page's thread, every frame).
uint32_t canvasPixels[kScreenPixels];

char loadError[kLoadErrorSize];
uint16_t lastSeed;

uint16_t ReadSeedOfPage() {
  lastSeed = ReadTimeStampSeed();
  return lastSeed;
}

// The scene as a new one, drawing on the page's workers.
Scene& RenewScene(Scene& scene) {
  WorkerPool* const pool = scenes[shown].workers;
  scene.~Scene();
  new (&scene) Scene();
  scene.workers = pool;
  return scene;
}

}  // namespace

extern "C" {

// Starts the workers: `threads` with this thread (0 for one per processor,
// never more than there are; one without the threaded build). Returns the
// threads a frame is drawn on.
EMSCRIPTEN_KEEPALIVE int OrbisStartWorkers(int threads) {
  StartSceneWorkers(scenes[shown], workers, threads);
  scenes[1 - shown].workers = scenes[shown].workers;
  return scenes[shown].workers == nullptr ? 1 : workers.threadCount;
}

EMSCRIPTEN_KEEPALIVE void OrbisStart() { PrepareScene(scenes[shown]); }

// Draws the frame and advances the counter; returns the counter of the
// frame drawn.
EMSCRIPTEN_KEEPALIVE uint32_t OrbisDrawFrame() {
  Scene& scene = scenes[shown];
  const uint32_t drawn = scene.frameCounter;
  RenderFrame(scene);
  AdvanceFrameCounter(scene);
  return drawn;
}

// The drawn frame as the canvas's RGBA bytes.
EMSCRIPTEN_KEEPALIVE const uint32_t* OrbisCanvasPixels() {
  const uint32_t* in = scenes[shown].colorBuffer.pixels;
  for (int i = 0; i < kScreenPixels; ++i) {
    const uint32_t red = (in[i] >> 16) & 0xFF, green = in[i] & 0xFF00, blue = (in[i] & 0xFF) << 16;
    canvasPixels[i] = 0xFF000000u | blue | green | red;
  }
  return canvasPixels;
}

// One key-down, as a Win32 virtual-key code; returns 1 when it ends the program.
EMSCRIPTEN_KEEPALIVE int OrbisKeyDown(uint32_t virtualKey) {
  return HandleWindowMessage(scenes[shown], kWmKeyDown, virtualKey, ReadSeedOfPage) == MessageResult::kQuit;
}

EMSCRIPTEN_KEEPALIVE uint32_t OrbisLastSeed() { return lastSeed; }
EMSCRIPTEN_KEEPALIVE uint32_t OrbisRenderMode() { return scenes[shown].view.renderMode; }

// A user's 3DS file, which the page has put in its in-memory file system:
// read, checked and framed as by the window programs with a file named on
// their command line (so a refusal says the same), then shown from its
// start-up state. Returns 1, or 0 with the one-line message in OrbisLoadError.
EMSCRIPTEN_KEEPALIVE int OrbisLoadModel(const char* path) {
  Scene& incoming = RenewScene(scenes[1 - shown]);
  if (!LoadMeshFile(path, incoming, loadError, sizeof loadError)) return 0;
  PrepareSceneFromMesh(incoming);
  shown = 1 - shown;
  return 1;
}

EMSCRIPTEN_KEEPALIVE const char* OrbisLoadError() { return loadError; }

// "orbis 1.0.0 (commit ...)", without the line end, for the page to show.
EMSCRIPTEN_KEEPALIVE const char* OrbisVersionText() {
  static const std::string text = [] {
    std::string line = VersionText("orbis");
    line.pop_back();
    return line;
  }();
  return text.c_str();
}

// The page copies no more of a file than this and one byte: enough for the
// loader to refuse it by its size, as it refuses a larger file on disk.
EMSCRIPTEN_KEEPALIVE uint32_t OrbisMaxFileBytes() { return kMaxMeshFileBytes; }

// Milliseconds per RenderFrame in `mode`, the mean over `frames` frames
// from the start-up state (the page's clock is too coarse for one frame),
// of the knot or of the 3DS file at `path` (negative if it is refused).
EMSCRIPTEN_KEEPALIVE double OrbisBenchMode(uint32_t mode, uint32_t frames, const char* path) {
  Scene& scene = RenewScene(scenes[1 - shown]);
  if (path == nullptr) {
    PrepareScene(scene);
  } else if (LoadMeshFile(path, scene, loadError, sizeof loadError)) {
    PrepareSceneFromMesh(scene);
  } else {
    return -1;
  }
  scene.view.renderMode = static_cast<uint8_t>(mode);
  const double start = emscripten_get_now();
  for (uint32_t i = 0; i < frames; ++i) {
    RenderFrame(scene);
    AdvanceFrameCounter(scene);
  }
  return frames == 0 ? 0 : (emscripten_get_now() - start) / frames;
}

}  // extern "C"
