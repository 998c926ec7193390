#include "app/console.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/command_line.h"

constexpr int kExitBadArguments = 2;

ToolArguments ReadToolArguments(int argc, const char* const* argv) {
  ToolArguments args;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      args.words.emplace_back(word);
    } else if (word == "--") {
      optionsEnded = true;
    } else if (word == "--help" || word == "-h") {
      args.help = true;
      return args;
    } else if (word == "--version") {
      args.version = true;
      return args;
    } else {
      args.error = "unknown option '" + EscapeControlCharacters(word) + "' (see --help)";
      return args;
    }
  }
  return args;
}

bool AnswerToolArguments(const char* program, const char* usage, const ToolArguments& args, int& status) {
  if (!args.error.empty()) {
    std::fprintf(stderr, "%s: %s\n", program, args.error.c_str());
    status = kExitBadArguments;
    return true;
  }
  if (!args.help && !args.version) return false;
  std::fputs(args.help ? usage : VersionText(program).c_str(), stdout);
  status = FinishStandardOutput(program);
  return true;
}

bool IsReaderGone(int error) {
#ifdef _WIN32
  const DWORD code = GetLastError();
  if (code == ERROR_BROKEN_PIPE || code == ERROR_NO_DATA || code == ERROR_PIPE_NOT_CONNECTED) return true;
#endif
  return error == EPIPE;
}

int FinishStandardOutput(const char* program) {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  const int failure = errno != 0 ? errno : EIO;
  if (!IsReaderGone(failure)) std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program, std::strerror(failure));
  return 1;
}
