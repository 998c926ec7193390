#pragma once
// Bytes from outside (a command line, a file name, the environment) as a
// message shows them: each control character as \n, \t, \r or \xHH, so the
// message stays one line, cannot steer the terminal, and loses nothing.
#include <cstddef>
#include <string>
#include <string_view>

// The longest form one byte takes: \xHH.
constexpr size_t kMostShownBytes = 4;

// Writes how `c` is shown into `shown` (not terminated); returns how many bytes that took.
size_t ShowByte(char c, char (&shown)[kMostShownBytes]);

std::string EscapeControlCharacters(std::string_view text);
