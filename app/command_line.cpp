#include "app/command_line.h"

#include <charconv>
#include <cstdint>

#include "assets/version.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN  // no rpcndr.h, whose `byte` would shadow names here
#include <windows.h>

#include "base/file_bytes.h"
#endif

const char kWindowUsage[] =
    "Usage: orbis [--fps N] [--threads N] [FILE.3ds]\n"
    "Shows the knot (or the triangle meshes of FILE.3ds) turning in an 800 x 450 window.\n"
    "Keys: SPACE next shading style, TAB new lights, keypad + and - zoom, ESC quit.\n"
    "  --fps N      at most N frames a second, 1 to 1000 (default: as fast as it draws)\n"
    "  --threads N  N threads share each frame, 1 to 64 (default, and at most: one per processor)\n"
    "  --help       this text\n"
    "  --version    the version and the commit it was built from\n"
    "Bad arguments or a model that cannot be shown give one line on stderr and exit status 2.\n";

namespace {

// A whole decimal number of at most 9 digits within lo..hi, else an error line.
std::string ParseRanged(std::string_view option, std::string_view text, int lo, int hi, int& out) {
  uint32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || text.size() > 9 || ec != std::errc() || stop != end ||
      value < static_cast<uint32_t>(lo) || value > static_cast<uint32_t>(hi)) {
    return std::string(option) + " wants a whole number from " + std::to_string(lo) + " to " +
           std::to_string(hi) + ", not '" + EscapeControlCharacters(text) + "'";
  }
  out = static_cast<int>(value);
  return {};
}

}  // namespace

std::string ParseThreadCount(std::string_view text, int& threads) {
  return ParseRanged("--threads", text, 1, kMaxThreadOption, threads);
}

std::string VersionText(std::string_view program) {
  std::string text = std::string(program) + " " + kOrbisVersion;
  if (kOrbisCommit[0] != '\0') text = text + " (commit " + kOrbisCommit + ")";
  return text + "\n";
}

std::string EscapeControlCharacters(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

CommandLineResult ParseCommandLine(int argc, const char* const* argv) {
  CommandLineResult result;
  CommandLine& options = result.options;
  bool fpsSeen = false;
  bool threadsSeen = false;
  bool fileSeen = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    const bool isOption = !optionsEnded && word.size() > 1 && word[0] == '-';
    if (!isOption) {
      if (fileSeen) {
        result.error = "one model file at most: '" + EscapeControlCharacters(options.meshPath) +
                       "' and '" + EscapeControlCharacters(word) + "' (see --help)";
        return result;
      }
      fileSeen = true;
      options.meshPath = word;
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    if (word == "--help" || word == "-h") {
      options.help = true;
      return result;
    }
    if (word == "--version") {
      options.version = true;
      return result;
    }
    bool* seen = word == "--fps" ? &fpsSeen : word == "--threads" ? &threadsSeen : nullptr;
    if (seen == nullptr) {
      result.error = "unknown option '" + EscapeControlCharacters(word) + "' (see --help)";
      return result;
    }
    if (*seen) {
      result.error = std::string(word) + " given twice";
      return result;
    }
    *seen = true;
    if (i + 1 >= argc) {
      result.error = std::string(word) + " needs a value";
      return result;
    }
    const std::string_view value = argv[++i];
    result.error = word == "--fps" ? ParseRanged(word, value, 1, kMaxFramesPerSecond,
                                                 options.framesPerSecond)
                                   : ParseThreadCount(value, options.threads);
    if (!result.error.empty()) return result;
  }
  return result;
}

#ifdef _WIN32
// msvcrt's splitting of the wide command line, the one a wmain program gets
// (CommandLineToArgvW would add shell32.dll to the DLLs the program needs).
struct CrtStartupInfo {
  int newMode;
};
extern "C" int __cdecl __wgetmainargs(int* count, wchar_t*** words, wchar_t*** environment, int expandWildcards,
                                      CrtStartupInfo* startup);

std::vector<std::string> ReadWideCommandLine() {
  int count = 0;
  wchar_t** words = nullptr;
  wchar_t** environment = nullptr;
  CrtStartupInfo startup = {0};
  if (__wgetmainargs(&count, &words, &environment, 0, &startup) != 0 || count <= 0) return {};
  std::vector<std::string> utf8(static_cast<size_t>(count));
  for (size_t i = 0; i < utf8.size(); ++i) utf8[i] = NarrowText(words[i]);
  return utf8;
}
#endif
