// orbis-render: draws Orbis frames without a window, into files or against the clock.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/console.h"
#include "app/startup.h"
#include "app/window_proc.h"
#include "base/extended_precision.h"
#include "base/file_bytes.h"
#include "base/frame_timer.h"
#include "base/output_files.h"
#include "base/worker_pool.h"
#include "model/user_mesh.h"
#include "programs/image_files.h"
#include "programs/render_options.h"
#include "render/frame.h"
#include "render/frame_timeline.h"
#include "scene/state.h"

namespace {

Scene gScene;
WorkerPool gWorkers;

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
    if (HandleWindowMessage(scene, kWmKeyDown, key.virtualKey, ReadTabSeed) == MessageResult::kQuit) {
      return;  // the parser keeps escape last
    }
  }
}

constexpr char kProgram[] = "orbis-render";
// Exit status of a file or standard output that failed while writing, as
// --help and the README give it.
constexpr int kExitFailedWriting = 1;

// Every file the run will write, one per frame and kind, fixed before drawing.
struct OutputPlan {
  std::vector<OutputTarget> colors;  // index: frame - first frame
  std::vector<OutputTarget> depths;
};

// Checks every output before anything is drawn: each can be written whole,
// none is the model file, and no two are one file, however they are spelt.
bool PlanOutputs(const RenderOptions& options, OutputPlan& plan, std::string& error) {
  const int frames = options.allFrames ? 256 : 1;
  const int first = options.allFrames ? 0 : options.frame;
  struct Kind {
    const std::string* pattern;
    const char* option;
    std::vector<OutputTarget>* targets;
  };
  const Kind kinds[] = {{&options.out, "--out", &plan.colors}, {&options.depthOut, "--depth-out", &plan.depths}};
  for (const Kind& kind : kinds) {
    if (kind.pattern->empty()) continue;
    kind.targets->resize(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
      if (!PrepareOutputTarget(FramePath(*kind.pattern, first + i), (*kind.targets)[i], error)) return false;
    }
  }
  FileIdentity model;
  const bool hasModel = !options.meshPath.empty() && IdentifyExistingFile(options.meshPath.c_str(), model);
  std::vector<std::pair<const OutputTarget*, const char*>> all;
  for (const Kind& kind : kinds) {
    for (const OutputTarget& target : *kind.targets) all.emplace_back(&target, kind.option);
  }
  for (size_t i = 0; i < all.size(); ++i) {
    const OutputTarget& a = *all[i].first;
    if (hasModel && SameFile(a.identity, model)) {
      error = std::string(all[i].second) + " '" + a.given + "' is the model file '" + options.meshPath +
              "': it would be overwritten";
      return false;
    }
    for (size_t j = i + 1; j < all.size(); ++j) {
      const OutputTarget& b = *all[j].first;
      if (SameFile(a.identity, b.identity)) {
        error = std::string(all[i].second) + " '" + a.given + "' and " + all[j].second + " '" + b.given +
                "' are the same file: one would overwrite the other";
        return false;
      }
    }
  }
  return true;
}

bool WriteFrame(const RenderOptions& options, const Scene& scene, const OutputPlan& plan, size_t index) {
  std::string error;
  if (!plan.colors.empty()) {
    const OutputTarget& target = plan.colors[index];
    const bool ok = options.outFormat == OutputFormat::kPng ? WritePngFile(target, scene.colorBuffer, error)
                                                            : WriteBgraFile(target, scene.colorBuffer, error);
    if (!ok) {
      PrintErrorLine(kProgram, error);
      return false;
    }
  }
  if (!plan.depths.empty() && !WriteDepthFile(plan.depths[index], scene.depthBuffer, error)) {
    PrintErrorLine(kProgram, error);
    return false;
  }
  return true;
}

int RenderToFiles(const RenderOptions& options, const OutputPlan& plan, Scene& scene) {
  const int first = options.allFrames ? 0 : options.frame;
  const int last = options.allFrames ? 255 : options.frame;
  for (int frame = first; frame <= last; ++frame) {
    scene.frameCounter = static_cast<uint32_t>(frame);
    RenderFrame(scene);
    if (!WriteFrame(options, scene, plan, static_cast<size_t>(frame - first))) return kExitFailedWriting;
  }
  return 0;
}

// Times RenderFrame alone, frame after frame as the loop runs it, for each mode asked.
int RunBench(const RenderOptions& options, Scene& scene) {
  const size_t count = static_cast<size_t>(options.benchFrames);
  FrameTimes times;
  const int firstMode = options.allModes ? 0 : scene.view.renderMode;
  const int lastMode = options.allModes ? 7 : scene.view.renderMode;
  for (int mode = firstMode; mode <= lastMode; ++mode) {
    scene.view.renderMode = static_cast<uint8_t>(mode);
    scene.frameCounter = static_cast<uint32_t>(options.frame);
    ResetFrameTimes(times, count);  // room for every frame before the first is timed
    ResetFrameTimeline();
    double total = 0.0;
    for (size_t i = 0; i < count; ++i) {
      TimeFrame(times, [&] { RenderFrame(scene); });
      total += times.milliseconds.back();
      scene.frameCounter = (scene.frameCounter + 1) & 255;
    }
    const double median = SortAndTakeMedian(times);
    const double fps = total > 0.0 ? 1000.0 * static_cast<double>(count) / total : 0.0;
    const int threads = scene.workers == nullptr ? 1 : scene.workers->threadCount;
    std::printf("mode %d frames %zu median_ms %.4f min_ms %.4f max_ms %.4f fps %.1f threads %d\n", mode, count, median,
                times.milliseconds.front(), times.milliseconds.back(), fps, threads);
    PrintFrameTimeline(stdout, mode);
    // Each line as soon as it is known; a reader that has gone stops the run.
    if (!FlushStandardOutput()) break;
  }
  return FinishStandardOutput(kProgram);
}

}  // namespace

int main(int argc, char** argv) {
  UseExtendedPrecision();
  ReportFileLimitsAsErrors();
  RemoveTemporaryWhenStopped();
  const char* const* words = argv;
#ifdef _WIN32
  // Names outside the ANSI code page arrive only on the wide command line.
  const std::vector<std::string> wideWords = ReadWideCommandLine();
  std::vector<const char*> wideArgv(wideWords.size());
  for (size_t i = 0; i < wideWords.size(); ++i) wideArgv[i] = wideWords[i].c_str();
  if (!wideArgv.empty()) {
    argc = static_cast<int>(wideArgv.size());
    words = wideArgv.data();
  }
#endif
  RenderOptions options;
  const CommandLineOutcome outcome = ParseRenderOptions(argc, words, options);
  if (int status = 0; AnswerCommandLine(kProgram, kRenderUsage, outcome, status)) return status;
  if (options.spanForm) simd::LimitSpanForms(*options.spanForm);
  ChooseShadingPasses(options.passes);

  OutputPlan plan;
  if (std::string error; !PlanOutputs(options, plan, error)) {
    PrintErrorLine(kProgram, error);
    return kExitBadArguments;
  }
  // As the window program does: a file that cannot be shown ends the run
  // before anything is drawn or written. It ends it before any worker starts,
  // too: a process that exits while its threads are still starting has been
  // seen to crash under Wine after the message was printed.
  if (!options.meshPath.empty()) {
    char error[kLoadErrorSize];
    if (!LoadMeshFile(options.meshPath.c_str(), gScene, error, sizeof error)) {
      PrintErrorLine(kProgram, error);
      return kExitBadArguments;
    }
  }
  // A stop signal must reach the thread that writes the files: its handler
  // then sees the new file's state as that thread left it.
  HoldStopSignals();
  StartSceneWorkers(gScene, gWorkers, options.threads);
  ReleaseStopSignals();
  if (options.meshPath.empty()) {
    PrepareScene(gScene);
  } else {
    PrepareSceneFromMesh(gScene);
  }
  ApplyKeys(gScene, options.keys);
  if (options.mode) gScene.view.renderMode = static_cast<uint8_t>(*options.mode);
  gScene.frameCounter = static_cast<uint32_t>(options.frame);

  const int status = options.benchFrames > 0 ? RunBench(options, gScene) : RenderToFiles(options, plan, gScene);
  StopSceneWorkers(gScene, gWorkers);
  return status;
}
