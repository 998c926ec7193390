#include "scene/file_bytes.h"

#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

constexpr size_t kReadBlock = size_t{1} << 16;

// fopen on Windows takes the ANSI code page, which cannot name every file;
// the path arrives as UTF-8 and is opened through its wide form.
std::FILE* OpenForReading(const char* path) {
#ifdef _WIN32
  const int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
  if (wideLength <= 0) {
    errno = EINVAL;
    return nullptr;
  }
  std::vector<wchar_t> wide(static_cast<size_t>(wideLength));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.data(), wideLength);
  return _wfopen(wide.data(), L"rb");
#else
  return std::fopen(path, "rb");
#endif
}

}  // namespace

FileReadStatus ReadFileBytes(const char* path, size_t limit, std::vector<uint8_t>& bytes, int& systemError) {
  bytes.clear();
  systemError = 0;
  errno = 0;
  std::FILE* file = OpenForReading(path);
  if (file == nullptr) {
    systemError = errno;
    return FileReadStatus::kCannotOpen;
  }
  FileReadStatus status = FileReadStatus::kOk;
  for (;;) {
    // One byte past the limit is enough to know the file is too large.
    const size_t room = limit + 1 - bytes.size();
    const size_t want = room < kReadBlock ? room : kReadBlock;
    const size_t had = bytes.size();
    bytes.resize(had + want);
    errno = 0;
    const size_t got = std::fread(bytes.data() + had, 1, want, file);
    bytes.resize(had + got);
    if (bytes.size() > limit) {
      status = FileReadStatus::kTooLarge;
      break;
    }
    if (got == want) continue;
    if (std::ferror(file)) {
      systemError = errno;
      status = FileReadStatus::kCannotRead;
    }
    break;
  }
  std::fclose(file);
  if (status != FileReadStatus::kOk) {
    bytes.clear();
    bytes.shrink_to_fit();
  }
  return status;
}
