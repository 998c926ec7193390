// What orbis-render does to the files around it: outputs written whole or
// not at all, never over the model or each other, special files refused
// without blocking, and every failure said in one line with its reason.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "assets/embedded_mesh.h"
#include "render_runs.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kBufferBytes = 1440000;
const std::vector<uint8_t> kOldBytes = {'o', 'l', 'd', '\n'};

// Every entry under a folder as it stands: a file by its bytes, a link's target, a
// folder or special file by its kind. Equal snapshots mean nothing was touched.
void AddEntries(const fs::path& dir, const fs::path& top, std::map<std::string, std::string>& entries) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().lexically_relative(top).string();
    const fs::file_status status = entry.symlink_status();
    if (fs::is_symlink(status)) {
      entries[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_regular_file(status)) {
      const std::vector<uint8_t> bytes = ReadBytes(entry.path());
      // Size and hash keep a failure's report short; the old files are tiny.
      entries[name] = "file of " + std::to_string(bytes.size()) + " bytes, hash " +
                      std::to_string(std::hash<std::string>{}(std::string(bytes.begin(), bytes.end())));
    } else {
      entries[name] = "kind " + std::to_string(static_cast<int>(status.type()));
      if (fs::is_directory(status)) AddEntries(entry.path(), top, entries);
    }
  }
}

std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> entries;
  AddEntries(dir, dir, entries);
  return entries;
}

// The shell words that run the renderer as user `uid` (root may write
// anywhere, so a test of a refusal needs an ordinary user), or "" where that
// user cannot run the build (or setpriv is missing).
std::string RunAsUser(int uid) {
  const std::string id = std::to_string(uid);
  const std::string drop = "setpriv --reuid=" + id + " --regid=" + id + " --clear-groups";
  const std::string probe =
      drop + " test -x " + Quote(std::string(ORBIS_BINARY_DIR) + "/orbis-render") + " 2>/dev/null";
  return std::system(probe.c_str()) == 0 ? drop : std::string();
}

// The hidden new files in a folder (every one starts with a dot).
std::vector<std::string> HiddenFiles(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(".")) names.push_back(name);
  }
  return names;
}

void ExpectOneLine(const RunResult& result, const std::string& what, const std::string& label) {
  EXPECT_TRUE(result.err.starts_with("orbis-render: ")) << label << ": " << result.err;
  ASSERT_FALSE(result.err.empty()) << label;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << label << ": " << result.err;
  EXPECT_NE(result.err.find(what), std::string::npos) << label << ": " << result.err;
}

class OutputFilesTest : public RenderRunTest {
 protected:
  OutputFilesTest() : RenderRunTest("output_files_test_") {}

  void Put(const std::string& name, const std::vector<uint8_t>& bytes) const { WriteBytes(work_ / name, bytes); }
  void PutKnot(const std::string& name) const {
    Put(name, std::vector<uint8_t>(kTorusKnot3ds, kTorusKnot3ds + kTorusKnot3dsSize));
  }
  void Link(const std::string& target, const std::string& name) const { fs::create_symlink(target, work_ / name); }

  // A refused run: status 2, one line saying `what`, every file as it was.
  void ExpectRefused(const std::vector<std::string>& args, const std::string& what, const std::string& label,
                     const std::string& before = "") {
    const auto was = Snapshot(work_);
    const RunResult result = Run(args, before);
    EXPECT_EQ(result.status, 2) << label << ": " << result.err;
    ExpectOneLine(result, what, label);
    EXPECT_EQ(Snapshot(work_), was) << label;
  }
};

struct RefusalCase {
  const char* label;
  std::function<void()> setUp;
  std::vector<std::string> args;
  const char* what;  // a part of the message
};

// Same file by name, by another spelling, by a hard link and by a symbolic
// link (to a file there or one still to be made): refused before drawing.
TEST_F(OutputFilesTest, OutputsThatAreTheModelOrEachOtherAreRefused) {
  const std::vector<RefusalCase> cases = {
      {"model, same name",
       [this] { PutKnot("m.3ds"); },
       {"--mesh", "m.3ds", "--depth-out", "m.3ds"},
       "is the model file"},
      {"model, another spelling",
       [this] { PutKnot("m.png"); },
       {"--mesh", "m.png", "--out", "./m.png"},
       "is the model file"},
      {"model, folder up and down",
       [this] {
         PutKnot("m.bgra");
         fs::create_directory(work_ / "sub");
       },
       {"--mesh", "m.bgra", "--out", "sub/../m.bgra"},
       "is the model file"},
      {"model, hard link",
       [this] {
         PutKnot("m.3ds");
         fs::create_hard_link(work_ / "m.3ds", work_ / "hard.depth");
       },
       {"--mesh", "m.3ds", "--depth-out", "hard.depth"},
       "is the model file"},
      {"model, symbolic link",
       [this] {
         PutKnot("m.3ds");
         Link("m.3ds", "soft.depth");
       },
       {"--mesh", "m.3ds", "--depth-out", "soft.depth"},
       "is the model file"},
      {"outputs, link to a file there",
       [this] {
         Put("x.png", kOldBytes);
         Link("x.png", "x.depth");
       },
       {"--out", "x.png", "--depth-out", "x.depth"},
       "are the same file"},
      {"outputs, link to a file to be made",
       [this] { Link("y.bgra", "y.depth"); },
       {"--out", "y.bgra", "--depth-out", "y.depth"},
       "are the same file"},
      {"outputs, link through a folder link",
       [this] {
         Link(".", "here");
         Link("here/z.bgra", "z.depth");
       },
       {"--out", "z.bgra", "--depth-out", "z.depth"},
       "are the same file"},
      {"frame names, one output's frames meet the other's",
       [this] { Link("f_007.png", "d_007"); },
       {"--frame", "all", "--out", "f_%03d.png", "--depth-out", "d_%03d"},
       "'f_007.png' and --depth-out 'd_007'"},
      {"frame names, two frames of one output",
       [this] { Link("f_200.bgra", "f_100.bgra"); },
       {"--frame", "all", "--out", "f_%03d.bgra"},
       "are the same file"},
  };
  for (const RefusalCase& c : cases) {
    fs::remove_all(work_);
    fs::create_directories(work_);
    c.setUp();
    ExpectRefused(c.args, c.what, c.label);
  }
}

// A write that fails part way (the size limit) or cannot start leaves the
// previous file as it was and no new file behind.
TEST_F(OutputFilesTest, FailedWritesLeaveThePreviousFile) {
  const struct {
    const char* label;
    std::string before;  // shell commands ahead of the run
    std::vector<std::string> args;
    int status;
    const char* what;
  } cases[] = {
      {"size limit, signal ignored",
       "trap '' XFSZ; ulimit -f 500;",
       {"--out", "old.bgra"},
       1,
       "cannot write 'old.bgra': File too large"},
      {"size limit, signal as inherited",
       "ulimit -f 500;",
       {"--out", "old.bgra"},
       1,
       "cannot write 'old.bgra': File too large"},
      {"size limit on the depth after the picture",
       "ulimit -f 500;",
       {"--out", "small.png", "--depth-out", "old.depth"},
       1,
       "cannot write 'old.depth': File too large"},
      {"size limit in a run of all frames",
       "ulimit -f 1000;",
       {"--frame", "all", "--out", "f_%03d.png", "--depth-out", "old_%03d.depth"},
       1,
       "cannot write 'old_000.depth': File too large"},
      {"a folder in the way", "", {"--out", "folder.png"}, 2, "cannot write 'folder.png': Is a directory"},
      {"a missing folder", "", {"--out", "nodir/x.png"}, 2, "cannot write 'nodir/x.png': No such file or directory"},
      {"a file where a folder should be",
       "",
       {"--out", "old.bgra/x.png"},
       2,
       "cannot write 'old.bgra/x.png': Not a directory"},
  };
  for (const auto& c : cases) {
    fs::remove_all(work_);
    fs::create_directories(work_ / "folder.png");
    Put("old.bgra", kOldBytes);
    Put("old.depth", kOldBytes);
    Put("old_000.depth", kOldBytes);
    auto expected = Snapshot(work_);
    const RunResult result = Run(c.args, c.before);
    EXPECT_EQ(result.status, c.status) << c.label << ": " << result.err;
    ExpectOneLine(result, c.what, c.label);
    auto now = Snapshot(work_);
    // Only whole files the run meant to write may be new: the picture
    // written before the depth failed, or frames before the one that failed.
    for (auto it = now.begin(); it != now.end();) {
      if (expected.count(it->first) == 0 && (it->first == "small.png" || it->first.starts_with("f_"))) {
        EXPECT_GT(fs::file_size(work_ / it->first), 1000u) << c.label << ": " << it->first;
        it = now.erase(it);
      } else {
        ++it;
      }
    }
    EXPECT_EQ(now, expected) << c.label;
  }
}

TEST_F(OutputFilesTest, ReadOnlyFolderIsRefusedBeforeDrawing) {
  fs::create_directories(work_ / "ro");
  Put("ro/old.png", kOldBytes);
  std::string before;
  if (geteuid() == 0) {
    // Root may write into any folder: the run drops to an ordinary user who
    // owns the folder, so that only the folder's mode stands in the way.
    before = RunAsUser(65534);
    if (before.empty()) GTEST_SKIP() << "running as root, and user 65534 cannot run the build (or setpriv is missing)";
    ASSERT_EQ(chown((work_ / "ro").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown((work_ / "ro/old.png").c_str(), 65534, 65534), 0);
  }
  fs::permissions(work_ / "ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  ExpectRefused({"--out", "ro/old.png"}, "cannot write 'ro/old.png': Permission denied", "read-only folder", before);
  ExpectRefused({"--out", "ro/new.png"}, "cannot write 'ro/new.png': Permission denied", "read-only folder, new",
                before);
  fs::permissions(work_ / "ro", fs::perms::owner_all);
}

// A folder with the sticky bit (the system's temporary folder) lets only a
// file's owner, the folder's owner or root rename over it; the check made
// before drawing refuses what that rename would. The fixture needs two other
// users, so only root can make it.
TEST_F(OutputFilesTest, StickyFolderFileOfAnotherUserIsRefusedBeforeDrawing) {
  if (geteuid() != 0) GTEST_SKIP() << "not root: a file of another user in a sticky folder cannot be made";
  const std::string before = RunAsUser(65533);
  if (before.empty()) GTEST_SKIP() << "user 65533 cannot run the build (or setpriv is missing)";
  fs::create_directories(work_ / "sticky");
  fs::permissions(work_ / "sticky", fs::perms::all | fs::perms::sticky_bit);
  const struct {
    const char* label;
    uid_t fileOwner;
    uid_t folderOwner;
    int status;
  } cases[] = {
      {"another user's file in another user's sticky folder", 65534, 0, 2},
      {"another user's file in our own sticky folder", 65534, 65533, 0},
      {"our own file in another user's sticky folder", 65533, 0, 0},
  };
  for (const auto& c : cases) {
    Put("sticky/theirs.bgra", kOldBytes);
    fs::permissions(work_ / "sticky/theirs.bgra",
                    fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
    ASSERT_EQ(chown((work_ / "sticky/theirs.bgra").c_str(), c.fileOwner, c.fileOwner), 0);
    ASSERT_EQ(chown((work_ / "sticky").c_str(), c.folderOwner, c.folderOwner), 0);
    if (c.status == 2) {
      ExpectRefused({"--out", "sticky/theirs.bgra"},
                    "cannot write 'sticky/theirs.bgra': Operation not permitted (a file of another user in a folder "
                    "with the sticky bit",
                    c.label, before);
    } else {
      const RunResult result = Run({"--out", "sticky/theirs.bgra"}, before);
      EXPECT_EQ(result.status, 0) << c.label << ": " << result.err;
      EXPECT_EQ(fs::file_size(work_ / "sticky/theirs.bgra"), kBufferBytes) << c.label;
    }
  }
}

// A file written over another keeps its permissions, never a set-user-ID,
// set-group-ID or sticky bit: those belonged to the program that was there.
TEST_F(OutputFilesTest, RewritingKeepsOnlyThePermissionBits) {
  const struct {
    mode_t before;
    mode_t after;
  } cases[] = {
      {06755, 0755}, {04711, 0711}, {02775, 0775}, {01644, 0644}, {0640, 0640},
  };
  for (const auto& c : cases) {
    Put("old.bgra", kOldBytes);
    ASSERT_EQ(chmod((work_ / "old.bgra").c_str(), c.before), 0);
    const RunResult result = Run({"--out", "old.bgra"});
    ASSERT_EQ(result.status, 0) << result.err;
    struct stat info;
    ASSERT_EQ(stat((work_ / "old.bgra").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.after) << std::oct << "was " << c.before;
    EXPECT_EQ(info.st_size, static_cast<off_t>(kBufferBytes));
  }
}

// Any name the folder takes can be written: the new file beside it has a
// short name of its own, not one longer than the target's. A name the
// folder does not take is refused before anything is drawn.
TEST_F(OutputFilesTest, NamesUpToTheLongestAreWritten) {
  const std::string a245(245, 'a');
  const struct {
    const char* label;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> written;
  } cases[] = {
      {"a 250-byte name", {"--out", a245 + ".bgra"}, 0, {a245 + ".bgra"}},
      {"a 255-byte name", {"--depth-out", a245 + "bbbb.depth"}, 0, {a245 + "bbbb.depth"}},
      {"a 255-byte name beside a short one",
       {"--out", "ok.bgra", "--depth-out", a245 + "bbbb.depth"},
       0,
       {a245 + "bbbb.depth", "ok.bgra"}},
      {"a 256-byte name beside a short one", {"--out", "ok.bgra", "--depth-out", a245 + "bbbbb.depth"}, 2, {}},
  };
  for (const auto& c : cases) {
    fs::remove_all(work_);
    fs::create_directories(work_);
    const RunResult result = Run(c.args);
    EXPECT_EQ(result.status, c.status) << c.label << ": " << result.err;
    if (c.status == 2) ExpectOneLine(result, "File name too long", c.label);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(work_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.written) << c.label;
    for (const std::string& name : c.written) EXPECT_EQ(fs::file_size(work_ / name), kBufferBytes) << c.label;
  }
}

// A stop signal that comes while a new file is there removes it before the
// process ends, and the process still ends by that signal. Each run is
// stopped as soon as a new file appears.
TEST_F(OutputFilesTest, StopSignalsRemoveTheNewFile) {
  // The shell execs the program (through a cross build's emulator, which
  // passes the signal on and ends as the program ends), so the signal reaches it.
  const std::string command =
      "exec " + ProgramCommand("orbis-render") + " --frame all --out f_%03d.bgra --depth-out d_%03d.depth";
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    fs::remove_all(work_);
    fs::create_directories(work_);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      const int quiet = open("/dev/null", O_WRONLY);
      if (chdir(work_.c_str()) != 0 || quiet < 0) _exit(127);
      dup2(quiet, 1);
      dup2(quiet, 2);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int raw = 0;
    bool ended = false;
    while (HiddenFiles(work_).empty() && std::chrono::steady_clock::now() < deadline) {
      if (waitpid(child, &raw, WNOHANG) == child) {
        ended = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!ended) {
      kill(child, signal);
      ASSERT_EQ(waitpid(child, &raw, 0), child);
    }
    ASSERT_FALSE(ended) << "signal " << signal << ": the run ended before a new file was seen";
    EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == signal) << "signal " << signal << ": status " << raw;
    EXPECT_EQ(HiddenFiles(work_), std::vector<std::string>()) << "signal " << signal;
    for (const auto& entry : fs::directory_iterator(work_)) {
      EXPECT_EQ(fs::file_size(entry.path()), kBufferBytes) << "signal " << signal << ": " << entry.path();
    }
  }
}

// Devices, FIFOs and folders at the target, directly or through a link, are
// refused at once (the FIFO would block an open for writing) and never
// renamed over; a link to a regular file, or to no file yet, is followed and
// stays a link.
TEST_F(OutputFilesTest, LinksAreFollowedAndSpecialTargetsRefused) {
  const std::vector<RefusalCase> cases = {
      {"link to /dev/full",
       [this] { Link("/dev/full", "full.png"); },
       {"--out", "full.png"},
       "cannot write 'full.png': not a regular file (a device)"},
      {"/dev/null itself", [] {}, {"--depth-out", "/dev/null"}, "not a regular file (a device)"},
      {"FIFO",
       [this] { ASSERT_EQ(mkfifo((work_ / "p.bgra").c_str(), 0600), 0); },
       {"--out", "p.bgra"},
       "not a regular file (a FIFO)"},
      {"link to a folder",
       [this] {
         fs::create_directory(work_ / "dir");
         Link("dir", "dir.png");
       },
       {"--out", "dir.png"},
       "Is a directory"},
      {"link loop",
       [this] {
         Link("b.png", "a.png");
         Link("a.png", "b.png");
       },
       {"--out", "a.png"},
       "Too many levels of symbolic links"},
  };
  for (const RefusalCase& c : cases) {
    fs::remove_all(work_);
    fs::create_directories(work_);
    c.setUp();
    ExpectRefused(c.args, c.what, c.label, "timeout 60");
  }

  fs::remove_all(work_);
  fs::create_directories(work_ / "real");
  Put("real/old.png", kOldBytes);
  Link("real/old.png", "there.png");
  Link("real/new.depth", "later.depth");
  const RunResult result = Run({"--out", "there.png", "--depth-out", "later.depth"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(fs::read_symlink(work_ / "there.png"), "real/old.png");
  EXPECT_EQ(fs::read_symlink(work_ / "later.depth"), "real/new.depth");
  EXPECT_GT(fs::file_size(work_ / "real/old.png"), 1000u);
  EXPECT_EQ(fs::file_size(work_ / "real/new.depth"), kBufferBytes);
  // Nothing else: the new files were renamed into place.
  EXPECT_EQ(std::distance(fs::directory_iterator(work_ / "real"), fs::directory_iterator()), 2);
}

// A model that is not a regular file is refused at once, without reading;
// a FIFO with no writer would otherwise block for ever, /dev/zero would be
// read up to the size limit.
TEST_F(OutputFilesTest, ModelsThatAreNotRegularFilesAreRefusedAtOnce) {
  ASSERT_EQ(mkfifo((work_ / "pipe.3ds").c_str(), 0600), 0);
  fs::create_directory(work_ / "folder.3ds");
  // A socket: bound, never listened on.
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (work_ / "sock.3ds").string();
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Over the limit by its size alone: sparse, so no 64 MiB is written (and
  // beside the work folder, so the snapshots do not read it).
  const std::string big = (root_ / "big.3ds").string();
  { std::ofstream file(big, std::ios::binary); }
  fs::resize_file(big, (uint64_t{64} << 20) + 1);
  const struct {
    const char* model;
    const char* what;
  } cases[] = {
      {"pipe.3ds", "pipe.3ds: not a regular file (a FIFO)"},
      {"folder.3ds", "folder.3ds: not a regular file (a directory)"},
      {"sock.3ds", "sock.3ds: not a regular file (a socket)"},
      {"/dev/zero", "/dev/zero: not a regular file (a device)"},
      {"/dev/null", "/dev/null: not a regular file (a device)"},
      {big.c_str(), "big.3ds: file is larger than 64 MiB"},
  };
  for (const auto& c : cases) ExpectRefused({"--mesh", c.model, "--out", "a.png"}, c.what, c.model, "timeout 60");
  close(sock);
}

TEST_F(OutputFilesTest, FailingStandardOutputFailsTheRun) {
  const struct {
    std::vector<std::string> args;
    std::string stdoutTo;
    const char* what;
  } cases[] = {
      {{"--help"}, ">/dev/full", "cannot write to standard output: No space left on device"},
      {{"--bench", "2", "--mode", "all"}, ">/dev/full", "cannot write to standard output: No space left on device"},
      {{"--bench", "1"}, ">&-", "cannot write to standard output: Bad file descriptor"},
  };
  for (const auto& c : cases) {
    const std::string label = c.args[0] + " " + c.stdoutTo;
    const RunResult result = Run(c.args, "", c.stdoutTo);
    EXPECT_EQ(result.status, 1) << label << ": " << result.err;
    ExpectOneLine(result, c.what, label);
  }
}

// A reader that has gone (`| head`) is no fault to report: SIGPIPE ends the
// run as it ends any tool's (the shell's 141), and where the caller ignores
// SIGPIPE the failed write ends it with status 1, quietly all the same.
TEST_F(OutputFilesTest, ClosedPipeEndsTheRunQuietly) {
  int closedPipe[2];
  ASSERT_EQ(pipe(closedPipe), 0);
  close(closedPipe[0]);  // no reader: every write gets SIGPIPE or EPIPE
  const std::string toPipe = ">&" + std::to_string(closedPipe[1]);
  const struct {
    std::vector<std::string> args;
    const char* before;
    int status;
  } cases[] = {
      {{"--help"}, "", 128 + SIGPIPE},
      {{"--bench", "2", "--mode", "all"}, "", 128 + SIGPIPE},
      {{"--help"}, "trap '' PIPE;", 1},
      {{"--bench", "2", "--mode", "all"}, "trap '' PIPE;", 1},
  };
  for (const auto& c : cases) {
    const std::string label = c.args[0] + " " + c.before;
    const RunResult result = Run(c.args, c.before, toPipe);
    EXPECT_EQ(result.status, c.status) << label << ": " << result.err;
    EXPECT_EQ(result.err, "") << label;
  }
  close(closedPipe[1]);
}

// A newline or escape in an argument is shown as \n or \xHH, so the message
// stays one line and sends nothing to the terminal.
TEST_F(OutputFilesTest, MessagesShowNoControlCharacters) {
  const struct {
    std::vector<std::string> args;
    const char* what;
  } cases[] = {
      {{"--bo\ngus"}, "unknown option '--bo\\ngus'"},
      {{"--out", "a\x1b[31m.jpg"}, "unknown extension in 'a\\x1b[31m.jpg'"},
      {{"--keys", "sp\race", "--out", "a.png"}, "unknown key 'sp\\race'"},
      {{"--mode", "1\x7f", "--out", "a.png"}, "not '1\\x7f'"},
      {{"--mesh", "two\nlines.3ds", "--out", "a.png"}, "two\\nlines.3ds: cannot open the file"},
      {{"--out", "no\ndir/x\t.png"}, "cannot write 'no\\ndir/x\\t.png': No such file or directory"},
      {{"--frame", "all", "--out", "f\x01.png"}, "needs %03d in 'f\\x01.png'"},
  };
  for (const auto& c : cases) {
    const RunResult result = Run(c.args);
    EXPECT_EQ(result.status, 2) << c.what << ": " << result.err;
    ExpectOneLine(result, c.what, c.what);
    for (size_t i = 0; i + 1 < result.err.size(); ++i) {
      const unsigned char byte = static_cast<unsigned char>(result.err[i]);
      EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << c.what << ": byte " << i;
    }
  }
}

}  // namespace
