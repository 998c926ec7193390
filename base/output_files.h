#pragma once
// Output files written whole or not at all, and never over a file the run
// reads or writes twice.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Which file a name stands for, whatever its spelling: an existing file by
// its device and inode (volume and file index on Windows), a file still to be
// made by its folder's identity and its own name.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  std::string name;  // empty for an existing file
};

bool SameFile(const FileIdentity& a, const FileIdentity& b);

// One output, checked before anything is drawn.
struct OutputTarget {
  std::string given;  // the name on the command line, for messages
  std::string path;   // the file replaced: `given`, or the file its symbolic links lead to
  FileIdentity identity;
  bool exists = false;
  uint32_t mode = 0;  // the permission bits the written file gets
};

// Resolves `given` and checks that a whole file can be put there: the target
// is a regular file or absent, its folder exists and can be written. On
// failure `error` holds "cannot write 'NAME': why".
bool PrepareOutputTarget(const std::string& given, OutputTarget& target, std::string& error);

// The identity of a file that must exist (the model read); false if it cannot be asked.
bool IdentifyExistingFile(const char* path, FileIdentity& identity);

// Writes a new file beside the target (".orbis-" and six letters, so any
// name the folder takes leaves room for it) through `write` (which returns false
// on a failed write), flushes it to the disk and renames it over the target.
// On any failure the new file is removed, the target is as it was, and
// `error` holds "cannot write 'NAME': why".
bool WriteOutputFile(const OutputTarget& target, bool (*write)(std::FILE* file, const void* context),
                     const void* context, std::string& error);

// Prepare and write in one step, for a tool that writes one file of bytes.
bool WriteWholeFile(const char* path, const std::vector<uint8_t>& bytes, std::string& error);

// Set once at start: a size limit then fails a write (EFBIG) instead of
// killing the process with its partial file still there. SIGPIPE is left as
// it is: a closed pipe on standard output ends the run quietly, as it ends
// any command-line tool's.
void ReportFileLimitsAsErrors();

// Set once at start: SIGINT, SIGTERM or SIGHUP (on Windows Ctrl+C, Ctrl+Break
// or the console closing) removes the new file being written, then ends the
// process as that signal or event would have.
void RemoveTemporaryWhenStopped();

// Around starting threads: those started in between never take a stop
// signal, so its handler runs on the thread that writes the files and sees
// the new file as that thread left it. (Nothing to do on Windows, whose
// console events come on a thread of their own.)
void HoldStopSignals();
void ReleaseStopSignals();
