/*
 * Turns a command line into options or into one error line. ParseWindowOptions and ReadToolWords
 * supply only a table of value options and a word handler; the ReadCommandLine template walks argv
 * with them and stops at the first non-empty string a handler returns. The value parsers keep the
 * same convention: an empty string means success, and the output is written only then. On Windows,
 * ReadWideCommandLine produces the words in UTF-8.
 */
#include "app/command_line.h"

#include <charconv>
#include <cstdint>

#include "assets/version.h"
#include "base/worker_pool.h"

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

static_assert(kMaxThreads == 64, "the usage texts give --threads as 1 to 64");

std::string RefuseUnknownOption(std::string_view word) {
  return "unknown option '" + EscapeControlCharacters(word) + "' (see --help)";
}

std::optional<uint64_t> ParseWholeNumber(std::string_view text, bool allowHex) {
  int base = 10;
  // A bare "0x" is too short for this branch and stays decimal, where parsing stops at the 'x' and
  // the text is refused.
  if (allowHex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value, base);
  // from_chars skips no blanks and takes no sign for an unsigned type, so " 5", "+5" and "-5"
  // fail; "12a" stops before the end, and 2^64 or more is out of range.
  if (ec != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::string ParseRangedValue(std::string_view option, std::string_view text, int lo, int hi, int& out) {
  const std::optional<uint64_t> value = ParseWholeNumber(text, false);
  // Compared in 64 bits before narrowing: 4294967297 would become 1 as an int, but is refused
  // here. Neither bound may be negative, as the casts would make it huge.
  if (!value || *value < static_cast<uint64_t>(lo) || *value > static_cast<uint64_t>(hi)) {
    return std::string(option) + " wants a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
           ", not '" + EscapeControlCharacters(text) + "'";
  }
  out = static_cast<int>(*value);
  return {};
}

std::string ParseThreadCount(std::string_view text, int& threads) {
  return ParseRangedValue("--threads", text, 1, kMaxThreads, threads);
}

std::string VersionText(std::string_view program) {
  std::string text = std::string(program) + " " + kOrbisVersion;
  if (kOrbisCommit[0] != '\0') text = text + " (commit " + kOrbisCommit + ")";
  return text + "\n";
}

namespace {

// kWindowUsage spells this bound out as text, so the two change together.
constexpr int kMaxFramesPerSecond = 1000;

std::string ParseFramesPerSecond(std::string_view text, WindowOptions& options) {
  return ParseRangedValue("--fps", text, 1, kMaxFramesPerSecond, options.framesPerSecond);
}

const ValueOption<WindowOptions> kWindowValueOptions[] = {
    {"--fps", ParseFramesPerSecond},
    {"--threads", [](std::string_view v, WindowOptions& o) { return ParseThreadCount(v, o.threads); }},
};

}  // namespace

CommandLineOutcome ParseWindowOptions(int argc, const char* const* argv, WindowOptions& options) {
  const TakeWord<WindowOptions> takeModelFile = [](std::string_view word, WindowOptions& o) {
    // A non-empty path marks that a file was given: for "a.3ds b.3ds" the second call finds the
    // first name here and reports both.
    if (!o.meshPath.empty()) {
      return "one model file at most: '" + EscapeControlCharacters(o.meshPath) + "' and '" +
             EscapeControlCharacters(word) + "' (see --help)";
    }
    o.meshPath = word;
    // Not a plain "": the lambda's return type is deduced, so both returns must be std::string.
    return std::string();
  };
  return ReadCommandLine(argc, argv, std::span(kWindowValueOptions), takeModelFile, options);
}

CommandLineOutcome ReadToolWords(int argc, const char* const* argv, std::vector<std::string>& words) {
  const TakeWord<std::vector<std::string>> take = [](std::string_view word, std::vector<std::string>& into) {
    into.emplace_back(word);
    return std::string();
  };
  // With an empty table, every dashed word before "--" is refused except --help, -h and --version;
  // a lone "-" counts as a word.
  return ReadCommandLine(argc, argv, std::span<const ValueOption<std::vector<std::string>>>(), take, words);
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
  // The 0 leaves wildcards unexpanded, so a name holding * arrives as typed.
  if (__wgetmainargs(&count, &words, &environment, 0, &startup) != 0 || count <= 0) return {};
  std::vector<std::string> utf8(static_cast<size_t>(count));
  // The program's name stays at index 0, since ReadCommandLine starts at 1.
  for (size_t i = 0; i < utf8.size(); ++i) utf8[i] = NarrowText(words[i]);
  return utf8;
}
#endif
