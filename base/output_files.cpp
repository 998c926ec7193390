#include "base/output_files.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>

#include "base/file_bytes.h"
#include "base/shown_text.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif

namespace {

bool Refuse(const std::string& given, const std::string& why, std::string& error) {
  error = "cannot write '" + EscapeControlCharacters(given) + "': " + why;
  return false;
}

// The new file's name beside the target: short and of one length, so that
// any name the folder takes leaves room for it (a name built from the
// target's would be longer than the longest name the system allows).
constexpr char kTempName[] = ".orbis-XXXXXX";
constexpr size_t kTempNameLength = sizeof kTempName - 1;

#ifdef _WIN32

std::string WindowsErrorText(DWORD code) {
  char text[256];
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                      text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(code) : message;
}

// Opens without following the last part's reparse point, so a link's own
// identity is what is asked (and it is then refused, never replaced).
bool IdentifyWide(const std::wstring& path, FileIdentity& identity, DWORD& type) {
  const HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(handle, &info) != 0;
  type = GetFileType(handle);
  CloseHandle(handle);
  if (!ok) return false;
  identity.device = info.dwVolumeSerialNumber;
  identity.inode = uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
  identity.name.clear();
  return true;
}

// The path as the system resolves it: made absolute, "." and ".." gone, the
// last part's trailing dots and spaces dropped ("x.bgra." is x.bgra), then
// given the \\?\ prefix, so that a path beyond MAX_PATH reaches the file
// too. A device ("\\.\NUL") stays as it is.
bool ResolveFullPath(const std::wstring& wide, std::wstring& full) {
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return false;
  full.assign(size, L'\0');
  size = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (size == 0 || size >= full.size()) return false;
  full.resize(size);
  if (full.size() > 2 && full[1] == L':' && full[2] == L'\\') {
    full.insert(0, L"\\\\?\\");
  } else if (full.starts_with(L"\\\\") && !full.starts_with(L"\\\\.\\") && !full.starts_with(L"\\\\?\\")) {
    full.replace(0, 2, L"\\\\?\\UNC\\");
  }
  return true;
}

// The new file's wide path, fixed in size: a console event handler, on a
// thread of its own, removes it. The lock keeps that handler from reading
// the path half written and from running between a making or renaming and
// the flag that says so; once it has removed the file it keeps the lock, so
// that no new file is made while the process ends.
constexpr size_t kTempPathCapacity = 32768;
wchar_t gTempWide[kTempPathCapacity];
std::atomic<bool> gTempMade{false};
struct TempLock {
  TempLock() { InitializeCriticalSection(&section); }
  CRITICAL_SECTION section;
} gTempLock;

void FillTempName(std::wstring_view folder, unsigned seed) {
  constexpr wchar_t kDigits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
  size_t at = folder.copy(gTempWide, folder.size());
  for (size_t i = 0; i < kTempNameLength; ++i) gTempWide[at + i] = static_cast<unsigned char>(kTempName[i]);
  for (size_t i = kTempNameLength; i-- > 0 && kTempName[i] == 'X';) {
    gTempWide[at + i] = kDigits[seed % 36];
    seed /= 36;
  }
  gTempWide[at + kTempNameLength] = L'\0';
}

void RemoveTemp() {
  EnterCriticalSection(&gTempLock.section);
  DeleteFileW(gTempWide);
  gTempMade.store(false);
  LeaveCriticalSection(&gTempLock.section);
}

BOOL WINAPI RemoveTempOnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT && event != CTRL_LOGOFF_EVENT &&
      event != CTRL_SHUTDOWN_EVENT) {
    return FALSE;
  }
  EnterCriticalSection(&gTempLock.section);
  if (gTempMade.load()) DeleteFileW(gTempWide);
  return FALSE;  // the default handler then ends the process
}

#else

// The length of a path's folder part, 0 for a bare name (the working folder).
size_t FolderLength(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

std::string FolderOf(const std::string& path) { return path.substr(0, FolderLength(path)); }

std::string NameOf(const std::string& path) { return path.substr(FolderLength(path)); }

// Follows symbolic links at the last part of the path to the name that is
// finally replaced; the folders on the way are the system's to follow.
bool ResolveLinks(const std::string& given, std::string& path, int& failure) {
  path = given;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
      failure = errno;
      return failure == ENOENT;  // nothing there yet: this name is made
    }
    if (!S_ISLNK(info.st_mode)) return true;
    std::string link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t length = readlink(path.c_str(), link.data(), link.size());
    if (length < 0 || static_cast<size_t>(length) >= link.size()) {
      failure = length < 0 ? errno : ENAMETOOLONG;
      return false;
    }
    link.resize(static_cast<size_t>(length));
    path = link.starts_with('/') ? link : FolderOf(path) + link;
  }
  failure = ELOOP;
  return false;
}

mode_t CurrentUmask() {
  static const mode_t mask = [] {
    const mode_t m = umask(0);
    umask(m);
    return m;
  }();
  return mask;
}

// A folder with the sticky bit lets only the owner of a file (or of the
// folder, or root) rename over it; any other rename fails after drawing.
bool MayReplaceIn(const struct stat& folder, const struct stat& file) {
  const uid_t self = geteuid();
  return (folder.st_mode & S_ISVTX) == 0 || self == 0 || file.st_uid == self || folder.st_uid == self;
}

// The new file's path, where a signal handler can read it: fixed in size,
// with a flag set only while the file is there and ours. The stop signals
// are held back while either changes, so the handler never sees one without
// the other.
constexpr size_t kTempPathCapacity = PATH_MAX + kTempNameLength + 1;
char gTempPath[kTempPathCapacity];
volatile sig_atomic_t gTempMade = 0;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kStopSignals) sigaddset(&set, signal);
  return set;
}

void BlockStopSignals(sigset_t& was) {
  const sigset_t stop = StopSignals();
  pthread_sigmask(SIG_BLOCK, &stop, &was);
}

void RestoreSignals(const sigset_t& was) { pthread_sigmask(SIG_SETMASK, &was, nullptr); }

void RemoveTemp() {
  sigset_t mask;
  BlockStopSignals(mask);
  unlink(gTempPath);
  gTempMade = 0;
  RestoreSignals(mask);
}

// Only async-signal-safe calls; raise() under the default action then ends
// the process by this signal, as its parent expects.
void RemoveTempAndStop(int signal) {
  if (gTempMade) unlink(gTempPath);
  raise(signal);
}

#endif

}  // namespace

bool WriteWholeFile(const char* path, const std::vector<uint8_t>& bytes, std::string& error) {
  OutputTarget target;
  const auto writeBytes = [](std::FILE* file, const void* data) {
    const auto& all = *static_cast<const std::vector<uint8_t>*>(data);
    return std::fwrite(all.data(), 1, all.size(), file) == all.size();
  };
  return PrepareOutputTarget(path, target, error) && WriteOutputFile(target, writeBytes, &bytes, error);
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode && a.name == b.name;
}

#ifdef _WIN32

bool IdentifyExistingFile(const char* path, FileIdentity& identity) {
  std::wstring wide;
  DWORD type = 0;
  return WidenPath(path, wide) && IdentifyWide(wide, identity, type);
}

bool PrepareOutputTarget(const std::string& given, OutputTarget& target, std::string& error) {
  target.given = given;
  target.mode = 0;
  std::wstring wide;
  if (!WidenPath(given.c_str(), wide)) return Refuse(given, "not a valid UTF-8 name", error);
  std::wstring full;
  if (!ResolveFullPath(wide, full)) return Refuse(given, WindowsErrorText(GetLastError()), error);
  const size_t slash = full.rfind(L'\\');
  const std::wstring name = full.substr(slash + 1);
  if (name.find(L':') != std::wstring::npos) {
    return Refuse(given, "a stream of a file, which is not replaced whole (name the file itself)", error);
  }
  if (slash + 1 + kTempNameLength >= kTempPathCapacity) return Refuse(given, "File name too long", error);
  target.path = NarrowText(full.c_str());
  const DWORD attributes = GetFileAttributesW(full.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Refuse(given, "Is a directory", error);
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      return Refuse(given, "a link; it is not replaced (name the file it leads to)", error);
    }
    DWORD type = 0;
    if (!IdentifyWide(full, target.identity, type)) return Refuse(given, WindowsErrorText(GetLastError()), error);
    if (type != FILE_TYPE_DISK) return Refuse(given, "not a regular file (a device)", error);
    if (attributes & FILE_ATTRIBUTE_READONLY) return Refuse(given, "Permission denied (read-only file)", error);
    target.exists = true;
    return true;
  }
  const DWORD code = GetLastError();
  if (code != ERROR_FILE_NOT_FOUND) return Refuse(given, WindowsErrorText(code), error);
  // A file to be made: its folder must be there. The name is the one the
  // system resolved (trailing dots and spaces gone) and is compared without
  // letter case, as the file system does.
  if (slash == std::wstring::npos) return Refuse(given, "not a name in a folder", error);
  const std::wstring folder = full.substr(0, slash + 1);
  DWORD type = 0;
  if (!IdentifyWide(folder, target.identity, type)) return Refuse(given, WindowsErrorText(GetLastError()), error);
  std::wstring caseless = name;
  CharUpperBuffW(caseless.data(), static_cast<DWORD>(caseless.size()));
  target.identity.name = NarrowText(caseless.c_str());
  target.exists = false;
  return true;
}

bool WriteOutputFile(const OutputTarget& target, bool (*write)(std::FILE* file, const void* context),
                     const void* context, std::string& error) {
  // Kept from write to write, so that a run of frames reuses its room.
  static std::wstring wideTarget;
  if (!WidenPath(target.path.c_str(), wideTarget)) return Refuse(target.given, "not a valid UTF-8 name", error);
  const std::wstring_view folder(wideTarget.data(), wideTarget.rfind(L'\\') + 1);
  if (folder.size() + kTempNameLength >= kTempPathCapacity) return Refuse(target.given, "File name too long", error);
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD code = ERROR_FILE_EXISTS;
  EnterCriticalSection(&gTempLock.section);
  for (unsigned attempt = 0; handle == INVALID_HANDLE_VALUE && code == ERROR_FILE_EXISTS && attempt < 100; ++attempt) {
    FillTempName(folder, GetCurrentProcessId() * 131u + attempt);
    // Shared for deletion, so that a console event can remove it while open.
    handle =
        CreateFileW(gTempWide, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    code = handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  }
  gTempMade.store(handle != INVALID_HANDLE_VALUE);
  LeaveCriticalSection(&gTempLock.section);
  if (handle == INVALID_HANDLE_VALUE) return Refuse(target.given, WindowsErrorText(code), error);
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  std::FILE* file = fd < 0 ? nullptr : _fdopen(fd, "wb");
  if (file == nullptr) {
    const int failure = errno;
    if (fd < 0) {
      CloseHandle(handle);
    } else {
      _close(fd);
    }
    RemoveTemp();
    return Refuse(target.given, std::strerror(failure), error);
  }
  errno = 0;
  bool ok = write(file, context) && std::fflush(file) == 0 && _commit(fd) == 0;
  int failure = ok ? 0 : (errno != 0 ? errno : EIO);
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    failure = errno != 0 ? errno : EIO;
  }
  if (!ok) {
    RemoveTemp();
    return Refuse(target.given, std::strerror(failure), error);
  }
  // A name that was free at the check is not replaced now: it may since
  // have become another name of a file this run wrote (the short name
  // Windows gives a long one).
  const DWORD replace = target.exists ? MOVEFILE_REPLACE_EXISTING : 0;
  EnterCriticalSection(&gTempLock.section);
  const bool moved = MoveFileExW(gTempWide, wideTarget.c_str(), replace | MOVEFILE_WRITE_THROUGH) != 0;
  code = moved ? 0 : GetLastError();
  if (moved) gTempMade.store(false);
  LeaveCriticalSection(&gTempLock.section);
  if (!moved) {
    RemoveTemp();
    return Refuse(target.given, WindowsErrorText(code), error);
  }
  return true;
}

void ReportFileLimitsAsErrors() {}

void RemoveTemporaryWhenStopped() { SetConsoleCtrlHandler(RemoveTempOnConsoleEvent, TRUE); }

void HoldStopSignals() {}
void ReleaseStopSignals() {}

#else

bool IdentifyExistingFile(const char* path, FileIdentity& identity) {
  struct stat info;
  if (stat(path, &info) != 0) return false;
  identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), {}};
  return true;
}

bool PrepareOutputTarget(const std::string& given, OutputTarget& target, std::string& error) {
  target.given = given;
  int failure = 0;
  if (!ResolveLinks(given, target.path, failure)) return Refuse(given, std::strerror(failure), error);
  struct stat info;
  if (stat(target.path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return Refuse(given, std::strerror(EISDIR), error);
    if (!S_ISREG(info.st_mode)) {
      const FileKind kind = S_ISFIFO(info.st_mode)   ? FileKind::kFifo
                            : S_ISSOCK(info.st_mode) ? FileKind::kSocket
                                                     : FileKind::kDevice;
      return Refuse(given, std::string("not a regular file (") + DescribeFileKind(kind) + "), so it is not replaced",
                    error);
    }
    // A file its owner made read-only is not replaced behind their back.
    if (access(target.path.c_str(), W_OK) != 0) return Refuse(given, std::strerror(errno), error);
    target.identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), {}};
    target.exists = true;
    // The permissions only: a set-user-ID, set-group-ID or sticky bit belongs
    // to the program that was there, not to a picture written over it.
    target.mode = info.st_mode & 0777;
  } else if (errno == ENOENT) {
    target.exists = false;
    target.mode = 0666 & ~CurrentUmask();
  } else {
    return Refuse(given, std::strerror(errno), error);
  }
  // The new file is made in the target's folder, so that folder must take it.
  std::string folder = FolderOf(target.path);
  if (folder.size() + kTempNameLength >= kTempPathCapacity) return Refuse(given, std::strerror(ENAMETOOLONG), error);
  if (folder.empty()) folder = ".";
  struct stat folderInfo;
  if (stat(folder.c_str(), &folderInfo) != 0) return Refuse(given, std::strerror(errno), error);
  if (!S_ISDIR(folderInfo.st_mode)) return Refuse(given, std::strerror(ENOTDIR), error);
  if (access(folder.c_str(), W_OK | X_OK) != 0) return Refuse(given, std::strerror(errno), error);
  if (target.exists && !MayReplaceIn(folderInfo, info)) {
    return Refuse(given,
                  std::string(std::strerror(EPERM)) +
                      " (a file of another user in a folder with the sticky bit; only they may replace it)",
                  error);
  }
  if (!target.exists) {
    target.identity = {static_cast<uint64_t>(folderInfo.st_dev), static_cast<uint64_t>(folderInfo.st_ino),
                       NameOf(target.path)};
  }
  return true;
}

bool WriteOutputFile(const OutputTarget& target, bool (*write)(std::FILE* file, const void* context),
                     const void* context, std::string& error) {
  // A hidden name beside the target: the rename stays within one file system.
  const size_t folderLength = FolderLength(target.path);
  if (folderLength + kTempNameLength >= kTempPathCapacity) {
    return Refuse(target.given, std::strerror(ENAMETOOLONG), error);
  }
  sigset_t mask;
  BlockStopSignals(mask);
  std::memcpy(gTempPath, target.path.data(), folderLength);
  std::memcpy(gTempPath + folderLength, kTempName, kTempNameLength + 1);
  const int fd = mkstemp(gTempPath);
  const int openFailure = errno;
  gTempMade = fd >= 0;
  RestoreSignals(mask);
  if (fd < 0) return Refuse(target.given, std::strerror(openFailure), error);
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    const int failure = errno;
    close(fd);
    RemoveTemp();
    return Refuse(target.given, std::strerror(failure), error);
  }
  errno = 0;
  // Flushed to the disk before the rename, so that after a crash the name
  // holds the old file or the whole new one.
  bool ok = fchmod(fd, static_cast<mode_t>(target.mode)) == 0 && write(file, context) && std::fflush(file) == 0 &&
            fsync(fd) == 0;
  int failure = ok ? 0 : (errno != 0 ? errno : EIO);
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    failure = errno != 0 ? errno : EIO;
  }
  // Looked at again just before: what took the target's place since the check
  // (a device node, which root could rename over) is left alone.
  struct stat now;
  if (ok && lstat(target.path.c_str(), &now) == 0 && !S_ISREG(now.st_mode)) {
    ok = false;
    failure = S_ISDIR(now.st_mode) ? EISDIR : EEXIST;
  }
  if (ok) {
    BlockStopSignals(mask);
    if (rename(gTempPath, target.path.c_str()) == 0) {
      gTempMade = 0;
    } else {
      ok = false;
      failure = errno;
    }
    RestoreSignals(mask);
  }
  if (!ok) {
    RemoveTemp();
    return Refuse(target.given, std::strerror(failure), error);
  }
  return true;
}

void ReportFileLimitsAsErrors() { std::signal(SIGXFSZ, SIG_IGN); }

void RemoveTemporaryWhenStopped() {
  struct sigaction action = {};
  action.sa_handler = RemoveTempAndStop;
  // The handler runs once; the default action is back when it re-raises.
  action.sa_flags = SA_RESETHAND;
  action.sa_mask = StopSignals();
  for (const int signal : kStopSignals) {
    struct sigaction was;
    // One the process was started to ignore (nohup, a background job) stays ignored.
    if (sigaction(signal, nullptr, &was) == 0 && was.sa_handler != SIG_IGN) sigaction(signal, &action, nullptr);
  }
}

namespace {
sigset_t gMaskBeforeHold;
}  // namespace

void HoldStopSignals() { BlockStopSignals(gMaskBeforeHold); }
void ReleaseStopSignals() { RestoreSignals(gMaskBeforeHold); }

#endif
