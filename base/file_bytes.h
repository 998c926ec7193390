#pragma once
// Reading a whole file the user named, with a bound on its size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class FileReadStatus : uint8_t {
  kOk,
  kCannotOpen,  // systemError holds errno
  kCannotRead,  // systemError holds errno
  kTooLarge,    // more than `limit` bytes
  kNotRegular,  // a directory, FIFO, socket or device: `kind` says which
};

enum class FileKind : uint8_t { kRegular, kDirectory, kFifo, kSocket, kDevice, kOther };

struct FileReadResult {
  FileReadStatus status = FileReadStatus::kOk;
  int systemError = 0;
  FileKind kind = FileKind::kRegular;
  uint64_t size = 0;  // the size the file stated, for kTooLarge
};

// Opens `path` exactly as given (UTF-8 on Windows; no shell, no expansion)
// and reads it into `bytes`. Only a regular file is read: the open cannot
// block (a FIFO with no writer would wait for ever), and anything else is
// refused before a byte is read. A file stated larger than `limit` is refused
// from its size; one that grows while it is read stops at limit + 1 bytes.
// On failure `bytes` is left empty.
FileReadResult ReadFileBytes(const char* path, size_t limit, std::vector<uint8_t>& bytes);

// "a directory", "a FIFO", ... for messages.
const char* DescribeFileKind(FileKind kind);

#ifdef _WIN32
// The UTF-8 path in the wide form the Windows file functions take; false
// (and errno EINVAL) when it is not valid UTF-8.
bool WidenPath(const char* path, std::wstring& wide);

// The UTF-8 form of a wide name or message ("" for an empty one).
std::string NarrowText(const wchar_t* text);
#endif
