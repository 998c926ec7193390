#include "base/file_bytes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr size_t kReadBlock = size_t{1} << 16;

#ifdef _WIN32
using FileSize = long long;
// The C runtime's read takes an unsigned count; a block at a time is plenty.
long ReadSome(int fd, uint8_t* into, size_t count) {
  const unsigned want = count < kReadBlock ? static_cast<unsigned>(count) : static_cast<unsigned>(kReadBlock);
  return _read(fd, into, want);
}
void CloseFile(int fd) { _close(fd); }

// fopen on Windows takes the ANSI code page, which cannot name every file;
// the path arrives as UTF-8 and is opened through its wide form. A directory
// cannot be opened this way at all, so it is told apart first; what opens
// but is not on a disk (a console, a pipe, NUL) is refused by its type.
int OpenRegular(const char* path, FileReadResult& result, FileSize& size) {
  std::wstring wide;
  if (!WidenPath(path, wide)) {
    result = {FileReadStatus::kCannotOpen, EINVAL};
    return -1;
  }
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    result = {FileReadStatus::kNotRegular, 0, FileKind::kDirectory};
    return -1;
  }
  errno = 0;
  const int fd = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    result = {FileReadStatus::kCannotOpen, errno};
    return -1;
  }
  const DWORD type = GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
  if (type != FILE_TYPE_DISK) {
    result = {FileReadStatus::kNotRegular, 0, type == FILE_TYPE_PIPE ? FileKind::kFifo : FileKind::kDevice};
    _close(fd);
    return -1;
  }
  struct _stati64 info;
  if (_fstati64(fd, &info) != 0) {
    result = {FileReadStatus::kCannotRead, errno};
    _close(fd);
    return -1;
  }
  size = info.st_size;
  return fd;
}
#else
using FileSize = off_t;
long ReadSome(int fd, uint8_t* into, size_t count) { return static_cast<long>(read(fd, into, count)); }
void CloseFile(int fd) { close(fd); }

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISFIFO(mode)) return FileKind::kFifo;
  if (S_ISSOCK(mode)) return FileKind::kSocket;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::kDevice;
  return FileKind::kOther;
}

// Non-blocking, so that a FIFO with no writer (or a device that waits)
// returns at once; then the open file itself is asked what it is.
int OpenRegular(const char* path, FileReadResult& result, FileSize& size) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    result = {FileReadStatus::kCannotOpen, errno};
    // A socket cannot be opened at all; say what it is rather than ENXIO.
    struct stat info;
    if (result.systemError == ENXIO && stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
      result = {FileReadStatus::kNotRegular, 0, KindOf(info.st_mode)};
    }
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    result = {FileReadStatus::kCannotRead, errno};
  } else if (!S_ISREG(info.st_mode)) {
    result = {FileReadStatus::kNotRegular, 0, KindOf(info.st_mode)};
  } else {
    size = info.st_size;
    return fd;
  }
  close(fd);
  return -1;
}
#endif

}  // namespace

#ifdef _WIN32
bool WidenPath(const char* path, std::wstring& wide) {
  const int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
  if (wideLength <= 0) {
    errno = EINVAL;
    return false;
  }
  wide.assign(static_cast<size_t>(wideLength), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.data(), wideLength);
  wide.pop_back();  // the terminator the count included
  return true;
}

std::string NarrowText(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  utf8.pop_back();  // the terminator the count included
  return utf8;
}
#endif

const char* DescribeFileKind(FileKind kind) {
  switch (kind) {
    case FileKind::kRegular: return "a regular file";
    case FileKind::kDirectory: return "a directory";
    case FileKind::kFifo: return "a FIFO";
    case FileKind::kSocket: return "a socket";
    case FileKind::kDevice: return "a device";
    case FileKind::kOther: break;
  }
  return "not a regular file";
}

FileReadResult ReadFileBytes(const char* path, size_t limit, std::vector<uint8_t>& bytes) {
  bytes.clear();
  FileReadResult result;
  FileSize stated = 0;
  const int fd = OpenRegular(path, result, stated);
  if (fd < 0) return result;
  if (stated < 0 || static_cast<uint64_t>(stated) > limit) {
    CloseFile(fd);
    return {FileReadStatus::kTooLarge, 0, FileKind::kRegular, static_cast<uint64_t>(stated)};
  }
  // The stated size and one byte more, to see the end; a file that grows
  // meanwhile is read on a block at a time, up to one byte past the limit.
  bytes.resize(static_cast<size_t>(stated) + 1);
  size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (got > limit) {
        result = {FileReadStatus::kTooLarge, 0, FileKind::kRegular, got};
        break;
      }
      const size_t room = limit + 1 - got;
      bytes.resize(got + (room < kReadBlock ? room : kReadBlock));
    }
    errno = 0;
    const long n = ReadSome(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      result = {FileReadStatus::kCannotRead, errno};
      break;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  CloseFile(fd);
  if (result.status != FileReadStatus::kOk) {
    bytes.clear();
    bytes.shrink_to_fit();
    return result;
  }
  bytes.resize(got);
  return result;
}
