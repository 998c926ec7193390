#pragma once
// Reading a whole file the user named, with a bound on its size.
#include <cstddef>
#include <cstdint>
#include <vector>

enum class FileReadStatus : uint8_t {
  kOk,
  kCannotOpen,  // systemError holds errno
  kCannotRead,  // systemError holds errno
  kTooLarge,    // more than `limit` bytes
};

// Opens `path` exactly as given (UTF-8 on Windows; no shell, no expansion)
// and reads it into `bytes`. Reads at most limit + 1 bytes whatever the file
// is (a pipe or a device has no size to ask for first), so memory stays
// bounded. On failure `bytes` is left empty.
FileReadStatus ReadFileBytes(const char* path, size_t limit, std::vector<uint8_t>& bytes, int& systemError);
