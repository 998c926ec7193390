/*
 * Turns the command line into a RenderOptions and expands the output name of each frame.
 * ReadCommandLine is given the table kValueOptions, whose functions each check one option's value
 * and store it; they report through a string that is empty on success and holds the message
 * otherwise. Rules that involve several options wait until the whole line has been read, so the
 * order of the options does not matter to them. FramePath is used later, when the outputs are
 * planned.
 */
#include "programs/render_options.h"

#include <charconv>
#include <string_view>

#include "app/command_line.h"
#include "app/window_proc.h"

// The ranges and words quoted here are written out again in the parsers below, so a change to one
// needs the same change in the other.
const char kRenderUsage[] =
    "Usage: orbis-render [OPTION]...\n"
    "Draws one frame of Orbis without a window. It starts from the state after start-up,\n"
    "handles the keys of LIST in order as key-down messages between frames, then sets the\n"
    "render mode and the frame counter.\n"
    "  --mesh FILE.3ds   show the triangle meshes of this 3DS file instead of the knot, centred\n"
    "                    and scaled to fit the window as orbis FILE.3ds shows them; a file that\n"
    "                    cannot be used gives one line on stderr and exit status 2\n"
    "  --keys LIST       comma-separated: space, tab:SEED (TAB with the 16-bit SEED, decimal\n"
    "                    or 0x-hex, in place of the time-stamp counter), add (keypad plus),\n"
    "                    subtract (keypad minus), escape. escape is the quit key: it changes\n"
    "                    nothing and must be the last key, as nothing is handled after it.\n"
    "  --mode N          render mode 0..7 (default: the one the keys leave, 0 without SPACE);\n"
    "                    'all' with --bench times every mode\n"
    "  --frame N         frame counter 0..255 (default 0); 'all' draws frames 0..255 in one\n"
    "                    run and needs %03d in --out/--depth-out, replaced by the frame number\n"
    "  --out FILE        FILE.png: RGB PNG; FILE.bgra: the colour buffer's 1,440,000 bytes\n"
    "                    (per pixel blue, green, red, fourth byte; rows top first)\n"
    "  --depth-out FILE  the depth buffer: 360,000 little-endian signed 32-bit values; any\n"
    "                    name but one ending in .png or .bgra (a picture's name), e.g. .depth\n"
    "  --bench N         render N frames from --frame on, advancing the counter as the frame\n"
    "                    loop does, and print per mode: frames, median, minimum and maximum\n"
    "                    milliseconds per frame, and frames per second (N / total time);\n"
    "                    writes no files; each line ends with the thread count\n"
    "  --threads N       threads sharing each frame, 1..64, but never more than the processors\n"
    "                    this process may run on (default: that many); 1 draws on the main\n"
    "                    thread alone\n"
    "  --span-form F     the widest pixel loops to use: scalar, sse41 (neon on ARM) or avx2\n"
    "                    (default: the widest this processor runs; one it does not run is\n"
    "                    refused, status 2). Every form draws the same bits\n"
    "  --passes P        one: each band drawn in one pass; two: the depths first, then each\n"
    "                    pixel shaded once; chosen (default): the faster of the two, as both\n"
    "                    are timed now and then on this machine. Every choice draws the same bits\n"
    "  --help            this text\n"
    "  --version         the version and the commit it was built from\n"
    "Every file is written whole or not at all: into a new file beside it (.orbis-XXXXXX,\n"
    "removed if the run is stopped by a signal or Ctrl+C), then renamed over it; the\n"
    "file keeps its permission bits, not set-user-ID, set-group-ID or sticky ones. A\n"
    "symbolic link is followed to the file it names; a device, FIFO or folder there is\n"
    "refused, as is another user's file in a folder with the sticky bit. No output may\n"
    "be the model file or another output of the run.\n"
    "Exit status: 0 done; 2 bad arguments, an output that cannot be written (all are\n"
    "checked before drawing) or a model that cannot be shown, with one line on stderr and\n"
    "nothing written; 1 a file or standard output failed while writing (the file that\n"
    "failed is left as it was before). A closed pipe on standard output (| head) ends\n"
    "the run quietly, by SIGPIPE as for any command.\n";

namespace {

// The bench makes room for all its frame times before it starts timing, so this also bounds that
// memory.
constexpr int kMaxBenchFrames = 1000000;

// Fills `key` from one list entry. Only TAB sets the seed; the other keys leave it as KeyPress
// initialises it.
std::string ParseKey(std::string_view name, KeyPress& key) {
  if (name == "space") {
    key.virtualKey = kVkSpace;
  } else if (name == "add") {
    key.virtualKey = kVkAdd;
  } else if (name == "subtract") {
    key.virtualKey = kVkSubtract;
  } else if (name == "escape") {
    key.virtualKey = kVkEscape;
  } else if (name == "tab") {
    // Told apart from an unknown key so that the message can say what is missing.
    return "key 'tab' needs a seed: tab:SEED";
  } else if (name.starts_with("tab:")) {
    const std::string_view seedText = name.substr(4);
    const auto seed = ParseWholeNumber(seedText, true);
    // The range is tested before the cast below, which would turn 65536 into 0.
    if (!seed || *seed > 0xFFFF) {
      return "tab seed must be 0..65535 (decimal or 0x-hex), not '" + EscapeControlCharacters(seedText) + "'";
    }
    key.virtualKey = kVkTab;
    key.seed = static_cast<uint16_t>(*seed);
  } else {
    return "unknown key '" + EscapeControlCharacters(name) + "' (known: space, tab:SEED, add, subtract, escape)";
  }
  return {};
}

// Splits the list at its commas and appends the keys in order: "space,tab:7" gives two entries. On
// an error the keys read before it stay in `keys`, so the caller must go by the returned text.
std::string ParseKeys(std::string_view list, std::vector<KeyPress>& keys) {
  if (list.empty()) return {};  // no keys at all
  std::string_view rest = list;
  while (true) {
    const size_t comma = rest.find(',');
    // Without a comma left, find gives npos and substr takes the whole rest as the last name.
    const std::string_view name = rest.substr(0, comma);
    // Tested when another entry follows, before that entry is looked at. So "escape," is refused
    // with this message, while "space," reaches the one about an empty name.
    if (!keys.empty() && keys.back().virtualKey == kVkEscape) {
      return "escape must be the last key: nothing is handled after the quit key";
    }
    if (name.empty()) return "empty key name in --keys '" + EscapeControlCharacters(list) + "'";
    KeyPress key;
    if (std::string error = ParseKey(name, key); !error.empty()) return error;
    keys.push_back(key);
    // The only successful way out of the loop. Otherwise the name and its comma are removed, so
    // the rest gets shorter on every turn.
    if (comma == std::string_view::npos) return {};
    rest.remove_prefix(comma + 1);
  }
}

// Only `text` is folded, so `tail` must be given in lower case. The folding covers A to Z alone
// and does not depend on the locale: "D.PNG" ends with ".png".
bool EndsWithIgnoringCase(std::string_view text, std::string_view tail) {
  if (text.size() < tail.size()) return false;
  text.remove_prefix(text.size() - tail.size());
  for (size_t i = 0; i < tail.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != tail[i]) return false;
  }
  return true;
}

// The name as the file system keeps it: Windows drops the trailing dots and
// spaces of a name, so "d.png. " is the file d.png there.
std::string_view StoredName(std::string_view path) {
#ifdef _WIN32
  while (!path.empty() && (path.back() == '.' || path.back() == ' ')) path.remove_suffix(1);
#endif
  // Elsewhere trailing dots and spaces belong to the name, so it comes back unchanged.
  return path;
}

// Raw depth never goes under a picture's name, where a viewer would take it for one.
std::string ParseDepthOut(std::string_view path, RenderOptions& options) {
  if (path.empty()) return "--depth-out wants a file name";
  // The trimmed name serves only for this check; the path is stored below as it was given.
  const std::string_view stored = StoredName(path);
  if (EndsWithIgnoringCase(stored, ".png") || EndsWithIgnoringCase(stored, ".bgra")) {
    return "--depth-out: '" + EscapeControlCharacters(path) +
           "' is a picture's name, but the file holds raw depth (use e.g. .depth)";
  }
  options.depthOut = path;
  return {};
}

// The extension picks the format, and its case matters here: "a.PNG" is refused as unknown.
// Neither the format nor the path is stored for a refused name.
std::string ParseOut(std::string_view path, RenderOptions& options) {
  if (path.ends_with(".png")) {
#if !ORBIS_HAVE_PNG
    // Without the PNG library this return ends the branch, so kPng is never chosen.
    return "--out: this build writes .bgra only, not '" + EscapeControlCharacters(path) + "'";
#endif
    options.outFormat = OutputFormat::kPng;
  } else if (path.ends_with(".bgra")) {
    options.outFormat = OutputFormat::kBgra;
  } else {
    return "--out: unknown extension in '" + EscapeControlCharacters(path) + "' (use .png or .bgra)";
  }
  options.out = path;
  return {};
}

// Accepts a form by name, then asks whether this processor runs it. The four-lane form has one
// enumerator, kSse41, whatever name the build gives it.
std::string ParseSpanForm(std::string_view name, RenderOptions& options) {
  if (name == "scalar") {
    options.spanForm = simd::SpanForm::kScalar;
  } else if (name == simd::kFourLaneFormName) {
    options.spanForm = simd::SpanForm::kSse41;
  } else if (name == "avx2") {
    options.spanForm = simd::SpanForm::kAvx2;
  } else {
    return "--span-form wants scalar, " + std::string(simd::kFourLaneFormName) + " or avx2, not '" +
           EscapeControlCharacters(name) + "'";
  }
  // Each branch that gets here has set spanForm, so it can be dereferenced. The name matched a
  // known word and needs no escaping. A refused form stays in the options; the returned error is
  // what counts.
  if (!simd::SpanFormRuns(*options.spanForm))
    return "--span-form " + std::string(name) + ": this processor does not run it";
  return {};
}

std::string ParsePasses(std::string_view name, RenderOptions& options) {
  if (name == "one") {
    options.passes = ShadingPasses::kOne;
  } else if (name == "two") {
    options.passes = ShadingPasses::kTwo;
  } else if (name == "chosen") {
    options.passes = ShadingPasses::kByTiming;
  } else {
    return "--passes wants one, two or chosen, not '" + EscapeControlCharacters(name) + "'";
  }
  return {};
}

// The range starts at 1 because a benchFrames of 0 means that no bench was asked for, both in
// CheckCombination and in main.
std::string ParseBenchFrames(std::string_view text, RenderOptions& options) {
  return ParseRangedValue("--bench", text, 1, kMaxBenchFrames, options.benchFrames);
}

// One entry per option that takes a value: its name and the function that checks and stores that
// value. A new option needs a line here and one in kRenderUsage.
const ValueOption<RenderOptions> kValueOptions[] = {
    {"--mesh",
     [](std::string_view v, RenderOptions& o) {
       // Both returns must have the same type for the lambda's return type to be deduced, hence
       // the explicit std::string.
       if (v.empty()) return std::string("--mesh wants a file name");
       o.meshPath = v;
       return std::string();
     }},
    {"--keys", [](std::string_view v, RenderOptions& o) { return ParseKeys(v, o.keys); }},
    {"--mode",
     [](std::string_view v, RenderOptions& o) {
       // Leaves o.mode unset; the bench then goes through modes 0 to 7 by itself.
       if (v == "all") {
         o.allModes = true;
         return std::string();
       }
       int mode = 0;
       std::string error = ParseRangedValue("--mode", v, 0, 7, mode);
       // Set only for a valid number. While it is unset, main keeps the mode that the keys left.
       if (error.empty()) o.mode = mode;
       return error;
     }},
    {"--frame",
     [](std::string_view v, RenderOptions& o) {
       if (v == "all") {
         // o.frame is left alone, as the frames then run from 0 to 255 whatever it holds.
         o.allFrames = true;
         return std::string();
       }
       return ParseRangedValue("--frame", v, 0, 255, o.frame);
     }},
    {"--out", ParseOut},
    {"--depth-out", ParseDepthOut},
    {"--bench", ParseBenchFrames},
    {"--threads", [](std::string_view v, RenderOptions& o) { return ParseThreadCount(v, o.threads); }},
    {"--span-form", ParseSpanForm},
    {"--passes", ParsePasses},
};

bool HasPlaceholder(const std::string& path) { return path.find(kFramePlaceholder) != std::string::npos; }

// Returns the first rule broken, or an empty string. The first two checks leave either output
// files or a bench, never both and never neither, and the later ones build on that.
std::string CheckCombination(const RenderOptions& o) {
  const bool writes = !o.out.empty() || !o.depthOut.empty();
  if (!writes && o.benchFrames == 0) return "nothing to do: give --out, --depth-out or --bench";
  if (o.benchFrames > 0 && writes) return "--bench writes no files: drop --out and --depth-out";
  if (o.allModes && o.benchFrames == 0) return "--mode all works only with --bench";
  if (o.allFrames && o.benchFrames > 0) return "--frame all does not go with --bench";
  for (const std::string* path : {&o.out, &o.depthOut}) {
    // An empty path is an output that was not asked for.
    if (path->empty()) continue;
    // Without the placeholder all 256 frames would get the same file name.
    if (o.allFrames && !HasPlaceholder(*path)) {
      return "--frame all needs " + std::string(kFramePlaceholder) + " in '" + EscapeControlCharacters(*path) + "'";
    }
    // The reverse is refused too, since FramePath would put the number in even for a single frame.
    if (!o.allFrames && HasPlaceholder(*path)) {
      return std::string(kFramePlaceholder) + " in '" + EscapeControlCharacters(*path) + "' needs --frame all";
    }
  }
  return {};
}

}  // namespace

// The combination is checked only for a line that parsed and asks for a run. Otherwise --help
// alone would be refused for having nothing to do, and a parser's own message would be replaced.
CommandLineOutcome ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options) {
  CommandLineOutcome outcome = ReadCommandLine(argc, argv, std::span(kValueOptions), nullptr, options);
  if (outcome.error.empty() && !outcome.help && !outcome.version) outcome.error = CheckCombination(options);
  return outcome;
}

// Puts the frame number, always three digits, in place of the first placeholder; a pattern without
// one comes back as it is. Frame 7 gives "007" and frame 255 gives "255". The frame must be within
// 0..999, or the first character would not be a digit.
std::string FramePath(const std::string& pattern, int frame) {
  std::string path = pattern;
  const size_t at = path.find(kFramePlaceholder);
  if (at == std::string::npos) return path;
  char digits[4];
  digits[0] = static_cast<char>('0' + frame / 100);
  digits[1] = static_cast<char>('0' + frame / 10 % 10);
  digits[2] = static_cast<char>('0' + frame % 10);
  digits[3] = '\0';
  // sizeof counts the terminating zero of the placeholder, which is not part of the text to
  // replace.
  path.replace(at, sizeof(kFramePlaceholder) - 1, digits);
  return path;
}
