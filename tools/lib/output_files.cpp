/*
 * Replaces or creates an output file by way of a temporary file in the same folder, so a failed
 * write leaves the old file as it was. PrepareOutputTarget checks the name and fills an
 * OutputTarget; WriteOutputFile relies on that target, so it must come second. It lets a callback
 * fill the temporary file, flushes it to disk and renames it over the target. Windows and POSIX
 * have separate versions of both steps, sharing the error wording and gTempPath. FileIdentity lets
 * a caller tell whether two names lead to one file, even one not made yet.
 */
#include "tools/lib/output_files.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include "scene/file_bytes.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

std::string Shown(const std::string& text) {
  std::string shown = text;
  for (char& c : shown) c = ShownNameByte(c);
  return shown;
}

// Returns false in every case, so a caller can fill the error and fail in one return statement.
bool Refuse(const std::string& given, const std::string& why, std::string& error) {
  error = "cannot write '" + Shown(given) + "': " + why;
  return false;
}

// The folder part of a path, "" for a bare name (the working folder).
std::string FolderOf(const std::string& path) {
#ifdef _WIN32
  const size_t slash = path.find_last_of("/\\:");
#else
  const size_t slash = path.rfind('/');
#endif
  // The separator stays with the folder, so FolderOf plus NameOf gives back the path: "a/b.txt"
  // splits into "a/" and "b.txt".
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) { return path.substr(FolderOf(path).size()); }

// Scratch for the new file's name; built per write but reused.
std::string gTempPath;

#ifdef _WIN32

std::string WindowsErrorText(DWORD code) {
  char text[256];
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                      text, sizeof text, nullptr);
  // The length is 0 when the system has no text for the code; the message is then empty and the
  // number is shown instead.
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(code) : message;
}

// Opens without following the last part's reparse point, so a link's own
// identity is what is asked (and it is then refused, never replaced).
bool IdentifyWide(const std::wstring& path, FileIdentity& identity, DWORD& type) {
  // Access 0 asks for metadata only, so the file need not be readable. FILE_FLAG_BACKUP_SEMANTICS
  // is needed to open a folder, which PrepareOutputTarget does for a file still to be made.
  const HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(handle, &info) != 0;
  type = GetFileType(handle);
  CloseHandle(handle);
  if (!ok) return false;
  identity.device = info.dwVolumeSerialNumber;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 1 and low 2 give 0x100000002.
  identity.inode = uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
  identity.name.clear();
  return true;
}

#else

// Follows symbolic links at the last part of the path to the name that is
// finally replaced; the folders on the way are the system's to follow.
bool ResolveLinks(const std::string& given, std::string& path, int& failure) {
  path = given;
  // The hop limit ends a circle of links, which then fails with ELOOP.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
      failure = errno;
      // On this success failure still holds ENOENT, so it has a meaning only when false is
      // returned.
      return failure == ENOENT;  // nothing there yet: this name is made
    }
    if (!S_ISLNK(info.st_mode)) return true;
    // Some file systems report size 0 for a link, hence the 255. The extra byte exposes
    // truncation: a 10-byte link gets 11 bytes, and a result of 11 means it grew after lstat and
    // may be cut off.
    std::string link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t length = readlink(path.c_str(), link.data(), link.size());
    if (length < 0 || static_cast<size_t>(length) >= link.size()) {
      failure = length < 0 ? errno : ENAMETOOLONG;
      return false;
    }
    link.resize(static_cast<size_t>(length));
    // A relative link counts from the folder holding the link, not the working folder: "out/a"
    // leading to "b" becomes "out/b".
    path = link.starts_with('/') ? link : FolderOf(path) + link;
  }
  failure = ELOOP;
  return false;
}

mode_t CurrentUmask() {
  static const mode_t mask = [] {
    // The mask can be read this way only by setting it, so it is put back at once. The static
    // keeps the first answer for the rest of the process.
    const mode_t m = umask(0);
    umask(m);
    return m;
  }();
  return mask;
}

#endif

}  // namespace

bool WriteWholeFile(const char* path, const std::vector<uint8_t>& bytes, std::string& error) {
  OutputTarget target;
  // The lambda captures nothing, so it converts to the plain function pointer WriteOutputFile
  // takes; the vector travels as the context. An empty vector succeeds, as 0 bytes written equals
  // size 0, and makes an empty file.
  const auto writeBytes = [](std::FILE* file, const void* data) {
    const auto& all = *static_cast<const std::vector<uint8_t>*>(data);
    return std::fwrite(all.data(), 1, all.size(), file) == all.size();
  };
  return PrepareOutputTarget(path, target, error) && WriteOutputFile(target, writeBytes, &bytes, error);
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  // The name is empty for an existing file. For one to be made, device and inode are the folder's
  // and the name tells its files apart, so "x" and "./x" match before either exists.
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
  target.path = given;
  target.mode = 0;
  std::wstring wide;
  if (!WidenPath(given.c_str(), wide)) return Refuse(given, "not a valid UTF-8 name", error);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Refuse(given, "Is a directory", error);
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      return Refuse(given, "a link; it is not replaced (name the file it leads to)", error);
    }
    DWORD type = 0;
    if (!IdentifyWide(wide, target.identity, type)) return Refuse(given, WindowsErrorText(GetLastError()), error);
    if (type != FILE_TYPE_DISK) return Refuse(given, "not a regular file (a device)", error);
    if (attributes & FILE_ATTRIBUTE_READONLY) return Refuse(given, "Permission denied (read-only file)", error);
    target.exists = true;
    return true;
  }
  // Only a missing last part goes on to be created. A missing folder gives a different code and is
  // refused here.
  const DWORD code = GetLastError();
  if (code != ERROR_FILE_NOT_FOUND) return Refuse(given, WindowsErrorText(code), error);
  // A file to be made: its folder must be there. A name is compared without
  // letter case, as the file system does.
  std::wstring folder;
  if (!WidenPath(FolderOf(given).c_str(), folder)) return Refuse(given, "not a valid UTF-8 name", error);
  if (folder.empty()) folder = L".";
  DWORD type = 0;
  if (!IdentifyWide(folder, target.identity, type)) return Refuse(given, WindowsErrorText(GetLastError()), error);
  target.identity.name = NameOf(given);
  for (char& c : target.identity.name) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  target.exists = false;
  return true;
}

bool WriteOutputFile(const OutputTarget& target, bool (*write)(std::FILE* file, const void* context),
                     const void* context, std::string& error) {
  std::wstring wideTarget;
  if (!WidenPath(target.path.c_str(), wideTarget)) return Refuse(target.given, "not a valid UTF-8 name", error);
  std::wstring wideTemp;
  int fd = -1;
  // Process 1234 writing "out.bin" tries ".out.bin.1234.0.tmp", then ".out.bin.1234.1.tmp".
  // _O_EXCL refuses a name already present, and only that failure moves on to the next number.
  for (unsigned attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    gTempPath = FolderOf(target.path) + "." + NameOf(target.path) + "." +
                std::to_string(GetCurrentProcessId()) + "." + std::to_string(attempt) + ".tmp";
    if (!WidenPath(gTempPath.c_str(), wideTemp)) return Refuse(target.given, "not a valid UTF-8 name", error);
    fd = _wopen(wideTemp.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return Refuse(target.given, std::strerror(errno), error);
  std::FILE* file = _fdopen(fd, "wb");
  if (file == nullptr) {
    // Saved first, because the cleanup calls may change errno.
    const int failure = errno;
    _close(fd);
    _wunlink(wideTemp.c_str());
    return Refuse(target.given, std::strerror(failure), error);
  }
  // Cleared so that a callback returning false without setting errno is reported as EIO, not as
  // some earlier error.
  errno = 0;
  // The order matters: fflush hands the stdio buffer to the system, and _commit then puts it on
  // the disk.
  bool ok = write(file, context) && std::fflush(file) == 0 && _commit(fd) == 0;
  int failure = ok ? 0 : (errno != 0 ? errno : EIO);
  // Closed on failure too, since Windows will not move or delete the file while this handle is
  // open. An error found earlier is kept over one from closing.
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    failure = errno != 0 ? errno : EIO;
  }
  if (!ok) {
    _wunlink(wideTemp.c_str());
    return Refuse(target.given, std::strerror(failure), error);
  }
  if (!MoveFileExW(wideTemp.c_str(), wideTarget.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // Read before _wunlink, which may overwrite it.
    const DWORD code = GetLastError();
    _wunlink(wideTemp.c_str());
    return Refuse(target.given, WindowsErrorText(code), error);
  }
  return true;
}

void ReportFileLimitsAsErrors() {}

#else

// stat follows links, so a link and its file get the same identity, in line with
// PrepareOutputTarget, which resolves links first.
bool IdentifyExistingFile(const char* path, FileIdentity& identity) {
  struct stat info;
  if (stat(path, &info) != 0) return false;
  identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), {}};
  return true;
}

bool PrepareOutputTarget(const std::string& given, OutputTarget& target, std::string& error) {
  target.given = given;
  int failure = 0;
  // From here target.path is the name finally replaced, while messages keep the given one. A link
  // to a missing file passes, and that file is made where the link points.
  if (!ResolveLinks(given, target.path, failure)) return Refuse(given, std::strerror(failure), error);
  struct stat info;
  if (stat(target.path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return Refuse(given, std::strerror(EISDIR), error);
    if (!S_ISREG(info.st_mode)) {
      const FileKind kind = S_ISFIFO(info.st_mode) ? FileKind::kFifo
                            : S_ISSOCK(info.st_mode) ? FileKind::kSocket
                                                     : FileKind::kDevice;
      return Refuse(given, std::string("not a regular file (") + DescribeFileKind(kind) + "), so it is not replaced",
                    error);
    }
    // A file its owner made read-only is not replaced behind their back.
    if (access(target.path.c_str(), W_OK) != 0) return Refuse(given, std::strerror(errno), error);
    target.identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), {}};
    target.exists = true;
    // Keeps the permission bits and drops the file type: 0100644 becomes 0644. WriteOutputFile
    // gives them to the new file, so replacement does not change them.
    target.mode = info.st_mode & 07777;
  } else if (errno == ENOENT) {
    target.exists = false;
    // The umask is applied by hand because fchmod ignores it: with 022, 0666 becomes 0644.
    target.mode = 0666 & ~CurrentUmask();
  } else {
    return Refuse(given, std::strerror(errno), error);
  }
  // The new file is made in the target's folder, so that folder must take it.
  std::string folder = FolderOf(target.path);
  if (folder.empty()) folder = ".";
  struct stat folderInfo;
  if (stat(folder.c_str(), &folderInfo) != 0) return Refuse(given, std::strerror(errno), error);
  if (!S_ISDIR(folderInfo.st_mode)) return Refuse(given, std::strerror(ENOTDIR), error);
  // Creating and renaming an entry needs both write and search permission on the folder.
  if (access(folder.c_str(), W_OK | X_OK) != 0) return Refuse(given, std::strerror(errno), error);
  if (!target.exists) {
    target.identity = {static_cast<uint64_t>(folderInfo.st_dev), static_cast<uint64_t>(folderInfo.st_ino),
                       NameOf(target.path)};
  }
  return true;
}

bool WriteOutputFile(const OutputTarget& target, bool (*write)(std::FILE* file, const void* context),
                     const void* context, std::string& error) {
  // A hidden name beside the target: the rename stays within one file system.
  gTempPath = FolderOf(target.path) + "." + NameOf(target.path) + ".XXXXXX";
  // mkstemp replaces the X's inside gTempPath itself, which names the file until the rename or
  // unlink. The callback must therefore not start another write.
  const int fd = mkstemp(gTempPath.data());
  if (fd < 0) return Refuse(target.given, std::strerror(errno), error);
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    const int failure = errno;
    close(fd);
    unlink(gTempPath.c_str());
    return Refuse(target.given, std::strerror(failure), error);
  }
  // The mode is set before any content is written, because mkstemp makes the file with owner-only
  // access.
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
  // A missing target passes, as lstat then fails. lstat does not follow links, so a link put there
  // meanwhile is refused with EEXIST.
  if (ok && lstat(target.path.c_str(), &now) == 0 && !S_ISREG(now.st_mode)) {
    ok = false;
    failure = S_ISDIR(now.st_mode) ? EISDIR : EEXIST;
  }
  // rename swaps the name in one step, so a reader opening it finds the old file or the new one.
  if (ok && rename(gTempPath.c_str(), target.path.c_str()) != 0) {
    ok = false;
    failure = errno;
  }
  if (!ok) {
    unlink(gTempPath.c_str());
    return Refuse(target.given, std::strerror(failure), error);
  }
  return true;
}

// By default SIGXFSZ ends the process when a file passes its size limit. Ignored, the write fails
// with EFBIG instead, so WriteOutputFile can remove its temporary file and report why. Call it
// before writing.
void ReportFileLimitsAsErrors() {
  std::signal(SIGXFSZ, SIG_IGN);
}

#endif
