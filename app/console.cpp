#include "app/console.h"

#ifdef _WIN32
#include <windows.h>

#include "base/file_bytes.h"
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The first failure of standard output; EPIPE for a reader that has gone.
int gStdoutFailure = 0;

// Whether a write that failed with `error` (errno) went to a pipe nobody
// reads. On Windows the system's own code says so, read straight after the
// failure: msvcrt gives EINVAL for most of them.
bool IsReaderGone(int error) {
#ifdef _WIN32
  const DWORD code = GetLastError();
  if (code == ERROR_BROKEN_PIPE || code == ERROR_NO_DATA || code == ERROR_PIPE_NOT_CONNECTED) return true;
#endif
  return error == EPIPE;
}

}  // namespace

void PrintErrorLine(const char* program, std::string_view line) {
  const std::string shown = std::string(program) + ": " + EscapeControlCharacters(line) + "\n";
#ifdef _WIN32
  // Redirected, the line stays UTF-8.
  const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
  DWORD consoleMode = 0;
  std::wstring wide;
  if (GetConsoleMode(console, &consoleMode) != 0 && WidenPath(shown.c_str(), wide)) {
    DWORD written = 0;
    WriteConsoleW(console, wide.c_str(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
#endif
  std::fputs(shown.c_str(), stderr);
}

bool AnswerCommandLine(const char* program, const char* usage, const CommandLineOutcome& outcome, int& status) {
  if (!outcome.error.empty()) {
    PrintErrorLine(program, outcome.error);
    status = kExitBadArguments;
    return true;
  }
  if (!outcome.help && !outcome.version) return false;
  std::fputs(outcome.help ? usage : VersionText(program).c_str(), stdout);
  status = FinishStandardOutput(program);
  return true;
}

bool FlushStandardOutput() {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  if (gStdoutFailure == 0) {
    const int failure = errno != 0 ? errno : EIO;
    gStdoutFailure = IsReaderGone(failure) ? EPIPE : failure;
  }
  return false;
}

int FinishStandardOutput(const char* program) {
  if (FlushStandardOutput()) return 0;
  if (gStdoutFailure != EPIPE) {
    PrintErrorLine(program, std::string("cannot write to standard output: ") + std::strerror(gStdoutFailure));
  }
  return 1;
}
