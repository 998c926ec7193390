#pragma once
// What the command-line programs share at the terminal: one error line on
// stderr, the answer to --help, --version or a refused command line, and
// standard output, where a reader that has gone ends a run quietly.
#include <string_view>

#include "app/command_line.h"

// Exit status of a refused command line, as every program's --help gives it.
constexpr int kExitBadArguments = 2;

// "PROGRAM: LINE" on stderr, one line whatever LINE holds. A Windows console
// shows its own code page, not UTF-8: there the line goes in wide characters.
void PrintErrorLine(const char* program, std::string_view line);

// Answers --help (the usage on stdout), --version, or a refused command line
// (its line on stderr), and returns true with the status to end with; false
// when the program is to go on.
bool AnswerCommandLine(const char* program, const char* usage, const CommandLineOutcome& outcome, int& status);

// Flushes standard output; false if it has failed, now or before (the first
// failure is kept: later ones tend to lose the reason).
bool FlushStandardOutput();

// Standard output flushed at the end: 0, or 1 when it failed, with a line
// saying why, unless the reader has gone (a closed pipe is no news to the
// one who closed it).
int FinishStandardOutput(const char* program);
