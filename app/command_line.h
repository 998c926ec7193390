#pragma once
// Every program's command line, read by one loop: --help (or -h) and
// --version answer whatever follows them; an option that takes a value takes
// the next word, once at most; any other option is refused, so that a
// misspelt one is never taken for a file name. A program that takes words
// (file names) gets the rest, and "--" before one that starts with '-'; in
// one that takes none, a word is refused as an unknown option.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/shown_text.h"

// What a command line asks besides the run itself.
struct CommandLineOutcome {
  bool help = false;
  bool version = false;
  std::string error;  // one line, control characters escaped; empty when the words are taken
};

// An option that takes a value; `apply` returns an error line, or "" once the value is set.
template <typename Options>
struct ValueOption {
  const char* name;
  std::string (*apply)(std::string_view value, Options& options);
};

// Takes a word that is not an option: an error line, or "".
template <typename Options>
using TakeWord = std::string (*)(std::string_view word, Options& options);

std::string RefuseUnknownOption(std::string_view word);

// Reads argv[1..argc-1] (UTF-8) into `options`, stopping at the first refused word.
// takeWord null: the program takes no words.
template <typename Options>
CommandLineOutcome ReadCommandLine(int argc, const char* const* argv,
                                   std::span<const ValueOption<std::type_identity_t<Options>>> valueOptions,
                                   TakeWord<std::type_identity_t<Options>> takeWord, Options& options) {
  CommandLineOutcome outcome;
  std::vector<bool> seen(valueOptions.size());
  bool optionsEnded = false;
  for (int i = 1; i < argc && outcome.error.empty(); ++i) {
    const std::string_view word = argv[i];
    const bool isOption = !optionsEnded && word.size() > 1 && word[0] == '-';
    if (takeWord != nullptr && !isOption) {
      outcome.error = takeWord(word, options);
    } else if (takeWord != nullptr && word == "--") {
      optionsEnded = true;
    } else if (word == "--help" || word == "-h") {
      outcome.help = true;
      return outcome;
    } else if (word == "--version") {
      outcome.version = true;
      return outcome;
    } else {
      size_t rule = 0;
      while (rule < valueOptions.size() && word != valueOptions[rule].name) ++rule;
      if (rule == valueOptions.size()) {
        outcome.error = RefuseUnknownOption(word);
      } else if (seen[rule]) {
        outcome.error = std::string(word) + " given twice";
      } else if (i + 1 >= argc) {
        outcome.error = std::string(word) + " needs a value";
      } else {
        seen[rule] = true;
        outcome.error = valueOptions[rule].apply(argv[++i], options);
      }
    }
  }
  return outcome;
}

// A whole unsigned number and nothing else: decimal, or 0x-hex where allowed.
std::optional<uint64_t> ParseWholeNumber(std::string_view text, bool allowHex);

// A whole decimal number from lo to hi into `out`; else an error line naming the option.
std::string ParseRangedValue(std::string_view option, std::string_view text, int lo, int hi, int& out);

// --threads: 1 to kMaxThreads, the most the worker pool takes.
std::string ParseThreadCount(std::string_view text, int& threads);

// The window programs' command line, the same on every platform:
//   orbis [--fps N] [--threads N] [FILE.3ds]
struct WindowOptions {
  std::string meshPath;     // empty: the embedded knot
  int framesPerSecond = 0;  // 0: not paced, the loop's own 1 ms pause
  int threads = 0;          // 0: the default number of threads
};

// Options and the file may come in any order; "--" ends the options, so a
// file may be named "--fps".
CommandLineOutcome ParseWindowOptions(int argc, const char* const* argv, WindowOptions& options);

// The tools' command line: words in order, --help and --version.
CommandLineOutcome ReadToolWords(int argc, const char* const* argv, std::vector<std::string>& words);

// "NAME 1.0.0 (commit 0123456789ab)\n": what --version prints.
std::string VersionText(std::string_view program);

extern const char kWindowUsage[];

#ifdef _WIN32
// The command line as UTF-8 words, split from the wide one as a wmain
// program gets it: the ANSI one spells only the names its code page can.
// Empty if the system gives none.
std::vector<std::string> ReadWideCommandLine();
#endif
