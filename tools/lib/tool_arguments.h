#pragma once
// The command line of the small tools: words, --help, --version, and "--"
// before a word that starts with '-'. Any other option is refused, so that a
// misspelt one is never taken for a file name and written.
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

// Standard output flushed at the end: 0, or 1 when it failed, with a line
// saying why, unless the reader has gone (a closed pipe is no news to the
// one who closed it).
int FinishStandardOutput(const char* program);
