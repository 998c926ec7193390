#pragma once
// What the tools share at the terminal. Their command line: words, --help,
// --version, and "--" before a word that starts with '-'; any other option is
// refused, so that a misspelt one is never taken for a file name and written.
// Their standard output: a reader that has gone ends a run quietly.
#include <string>
#include <vector>

struct ToolArguments {
  std::vector<std::string> words;  // what is not an option, in order
  bool help = false;
  bool version = false;
  std::string error;  // one line, control characters escaped; empty on success
};

ToolArguments ReadToolArguments(int argc, const char* const* argv);

// Answers --help (the usage on stdout), --version, or a refused option (one
// line on stderr, "PROGRAM: why"), and returns true with the status to end
// with; false when the tool is to go on with args.words.
bool AnswerToolArguments(const char* program, const char* usage, const ToolArguments& args, int& status);

// Whether a write that failed with `error` (errno) went to a pipe nobody
// reads. On Windows the system's own code says so, read straight after the
// failure: msvcrt gives EINVAL for most of them.
bool IsReaderGone(int error);

// Standard output flushed at the end: 0, or 1 when it failed, with a line
// saying why, unless the reader has gone (a closed pipe is no news to the
// one who closed it).
int FinishStandardOutput(const char* program);
