// orbis-render: draws Orbis frames without a window, into files or against the clock.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/extended_precision.h"
#include "app/startup.h"
#include "app/window_proc.h"
#include "render/frame.h"
#include "scene/state.h"
#include "scene/user_mesh.h"
#include "tools/lib/image_files.h"
#include "tools/lib/render_options.h"

namespace {

Scene gScene;

// The window procedure reads TAB's seed through a plain function; the key
// list puts each TAB's own seed here just before handing the key over.
uint16_t gTabSeed = 0;
uint16_t ReadTabSeed() { return gTabSeed; }

// The keys reach the window procedure as the frame loop delivers them: one
// key-down message at a time, between frames. Rendering in between would
// change nothing the keys read, so it is skipped.
void ApplyKeys(Scene& scene, const std::vector<KeyPress>& keys) {
  for (const KeyPress& key : keys) {
    gTabSeed = key.seed;
    if (HandleWindowMessage(scene, kWmKeyDown, key.virtualKey, ReadTabSeed) ==
        MessageResult::kQuit) {
      return;  // the parser keeps escape last
    }
  }
}

bool WriteFrame(const RenderOptions& options, const Scene& scene, int frame) {
  if (!options.out.empty()) {
    const std::string path = FramePath(options.out, frame);
    const bool ok = options.outFormat == OutputFormat::kPng ? WritePngFile(path, scene.colorBuffer)
                                                            : WriteBgraFile(path, scene.colorBuffer);
    if (!ok) {
      std::fprintf(stderr, "orbis-render: cannot write '%s'\n", path.c_str());
      return false;
    }
  }
  if (!options.depthOut.empty()) {
    const std::string path = FramePath(options.depthOut, frame);
    if (!WriteDepthFile(path, scene.depthBuffer)) {
      std::fprintf(stderr, "orbis-render: cannot write '%s'\n", path.c_str());
      return false;
    }
  }
  return true;
}

int RenderToFiles(const RenderOptions& options, Scene& scene) {
  const int first = options.allFrames ? 0 : options.frame;
  const int last = options.allFrames ? 255 : options.frame;
  for (int frame = first; frame <= last; ++frame) {
    scene.frameCounter = static_cast<uint32_t>(frame);
    RenderFrame(scene);
    if (!WriteFrame(options, scene, frame)) return 1;
  }
  return 0;
}

// Times RenderFrame alone, frame after frame as the loop runs it, for each mode asked.
int RunBench(const RenderOptions& options, Scene& scene) {
  const size_t count = static_cast<size_t>(options.benchFrames);
  std::vector<double> milliseconds(count);  // once, before any frame is timed
  const int firstMode = options.allModes ? 0 : scene.view.renderMode;
  const int lastMode = options.allModes ? 7 : scene.view.renderMode;
  for (int mode = firstMode; mode <= lastMode; ++mode) {
    scene.view.renderMode = static_cast<uint8_t>(mode);
    scene.frameCounter = static_cast<uint32_t>(options.frame);
    double total = 0.0;
    for (size_t i = 0; i < count; ++i) {
      const auto start = std::chrono::steady_clock::now();
      RenderFrame(scene);
      const auto stop = std::chrono::steady_clock::now();
      milliseconds[i] = std::chrono::duration<double, std::milli>(stop - start).count();
      total += milliseconds[i];
      scene.frameCounter = (scene.frameCounter + 1) & 255;
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    const size_t middle = count / 2;
    const double median = count % 2 == 1 ? milliseconds[middle]
                                         : (milliseconds[middle - 1] + milliseconds[middle]) / 2.0;
    const double fps = total > 0.0 ? 1000.0 * static_cast<double>(count) / total : 0.0;
    std::printf("mode %d frames %zu median_ms %.4f min_ms %.4f max_ms %.4f fps %.1f\n", mode, count,
                median, milliseconds.front(), milliseconds.back(), fps);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  UseExtendedPrecision();
  const ParseResult parsed = ParseRenderOptions(argc, argv);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "orbis-render: %s\n", parsed.error.c_str());
    return 2;
  }
  const RenderOptions& options = parsed.options;
  if (options.help) {
    std::fputs(kRenderUsage, stdout);
    return 0;
  }
  if (options.spanForm) simd::LimitSpanForms(*options.spanForm);

  if (options.meshPath.empty()) {
    PrepareScene(gScene);
  } else {
    // As the window program does: a file that cannot be shown ends the run
    // before anything is drawn or written.
    char error[kLoadErrorSize];
    if (!LoadMeshFile(options.meshPath.c_str(), gScene, error, sizeof error)) {
      std::fprintf(stderr, "orbis-render: %s\n", error);
      return 2;
    }
    PrepareSceneFromMesh(gScene);
  }
  ApplyKeys(gScene, options.keys);
  if (options.mode) gScene.view.renderMode = static_cast<uint8_t>(*options.mode);
  gScene.frameCounter = static_cast<uint32_t>(options.frame);

  return options.benchFrames > 0 ? RunBench(options, gScene) : RenderToFiles(options, gScene);
}
