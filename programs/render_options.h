#pragma once
// Command line of the headless renderer: what to set up, what to draw, where to put it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "base/cpu_features.h"
#include "render/visible_pass.h"

// One key-down message: the virtual-key code and, for TAB, the seed that
// stands in for the time-stamp counter.
struct KeyPress {
  uint32_t virtualKey = 0;
  uint16_t seed = 0;
};

enum class OutputFormat { kPng, kBgra };

struct RenderOptions {
  std::string meshPath;        // a 3DS file in place of the knot, empty for the knot
  std::vector<KeyPress> keys;  // applied in order after start-up
  std::optional<int> mode;     // overrides renderMode after the keys
  bool allModes = false;       // --mode all (bench only)
  int frame = 0;               // FrameCounter of the picture
  bool allFrames = false;      // --frame all: frames 0..255, paths hold kFramePlaceholder
  std::string out;             // picture file, empty for none
  OutputFormat outFormat = OutputFormat::kPng;
  std::string depthOut;                             // depth file, empty for none
  int benchFrames = 0;                              // 0: no bench
  int threads = 0;                                  // threads drawing each frame; 0: one per processor it may use
  std::optional<simd::SpanForm> spanForm;           // the widest pixel loops to use, unset: the processor's widest
  ShadingPasses passes = ShadingPasses::kByTiming;  // --passes one, two or chosen
};

// Stands for the three-digit frame number in output paths under --frame all.
inline constexpr char kFramePlaceholder[] = "%03d";

// Reads argv[1..argc-1]; checks every value and every combination before
// anything is rendered, so a bad command line writes nothing.
CommandLineOutcome ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options);

// The path for one frame: the placeholder replaced by the zero-padded number.
std::string FramePath(const std::string& pattern, int frame);

extern const char kRenderUsage[];
