#pragma once
// The window programs' command line, the same on every platform:
//   orbis [--fps N] [--threads N] [FILE.3ds]
#include <string>
#include <string_view>
#include <vector>

constexpr int kMaxFramesPerSecond = 1000;
constexpr int kMaxThreadOption = 64;  // as many as the worker pool takes

struct CommandLine {
  std::string meshPath;     // empty: the embedded knot
  int framesPerSecond = 0;  // 0: not paced, the loop's own 1 ms pause
  int threads = 0;          // 0: the default number of threads
  bool help = false;
  bool version = false;
};

struct CommandLineResult {
  CommandLine options;
  std::string error;  // one line, control characters escaped; empty on success
};

// Reads argv[1..argc-1] (UTF-8). Options and the file may come in any order;
// "--" ends the options, so a file may be named "--fps".
CommandLineResult ParseCommandLine(int argc, const char* const* argv);

// --threads: 1 to kMaxThreadOption. Returns an error line or "".
std::string ParseThreadCount(std::string_view text, int& threads);

// The text with each control character as \n, \t, \r or \xHH, so that a
// message quoting it stays one line and cannot steer the terminal.
std::string EscapeControlCharacters(std::string_view text);

// "NAME 1.0.0 (commit 0123456789ab)\n": what --version prints.
std::string VersionText(std::string_view program);

extern const char kWindowUsage[];

#ifdef _WIN32
// The command line as UTF-8 words, split from the wide one as a wmain
// program gets it: the ANSI one spells only the names its code page can.
// Empty if the system gives none.
std::vector<std::string> ReadWideCommandLine();
#endif
