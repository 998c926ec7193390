#pragma once
// Runs of the headless renderer as a user runs it (a shell command line in a
// working folder of its own), and the file helpers the tests of it share.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scratch_dir.h"

// Single quotes for the shell, with any quote inside closed, escaped and reopened.
inline std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A cross build's programs run through its emulator (CMAKE_CROSSCOMPILING_EMULATOR:
// qemu-aarch64 for the ARM build), which the system does not start for them.
#if !defined(ORBIS_PROGRAM_LAUNCHER)
#define ORBIS_PROGRAM_LAUNCHER ""
#endif

// The shell command that starts one of the build's programs.
inline std::string ProgramCommand(const std::string& program) {
  return std::string(ORBIS_PROGRAM_LAUNCHER) + Quote(std::string(ORBIS_BINARY_DIR) + "/" + program);
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string ReadText(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct RunResult {
  int status = -1;  // -1: ended by a signal
  std::string out;
  std::string err;
};

// A fresh folder per test: root_/work is the renderer's working folder (output
// paths are relative to it, so an empty work_ means nothing was written); the
// captured stdout and stderr live beside it so they never count as output.
class RenderRunTest : public ::testing::Test {
 protected:
  explicit RenderRunTest(std::string prefix) : prefix_(std::move(prefix)) {}
  void SetUp() override {
    root_ = FreshScratchDir(prefix_);
    work_ = root_ / "work";
    std::filesystem::create_directories(work_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // `before` runs in the same shell first (a ulimit, a trap); `stdoutTo`
  // replaces the capture of standard output (e.g. ">/dev/full").
  RunResult Run(const std::vector<std::string>& args, const std::string& before = "",
                const std::string& stdoutTo = "") const {
    std::string command = "cd " + Quote(work_.string()) + " && " + before + " " + ProgramCommand("orbis-render");
    for (const std::string& arg : args) command += " " + Quote(arg);
    command += " " + (stdoutTo.empty() ? ">" + Quote((root_ / "stdout").string()) : stdoutTo) + " 2>" +
               Quote((root_ / "stderr").string());
    const int raw = std::system(command.c_str());
    RunResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = ReadText(root_ / "stdout");
    result.err = ReadText(root_ / "stderr");
    return result;
  }

  std::string prefix_;
  std::filesystem::path root_;
  std::filesystem::path work_;
};
