// Runs the headless renderer as a program and checks what it writes and prints.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/window_proc.h"
#include "render/frame.h"
#include "render_runs.h"
#include "scene/state.h"
#include "base/worker_pool.h"
#include "programs/image_files.h"

namespace fs = std::filesystem;

namespace {

// One whole buffer as a raw file holds it: 800 x 450 cells of 4 bytes = 1,440,000. Colour and
// depth files both have this size, so dividing by 4 gives the 360,000 cells that the comparison
// loops walk.
constexpr size_t kBufferBytes = 1440000;

// Builds the word from single bytes, so the result does not depend on the byte order of the
// machine running the test: C7 63 31 00 gives 0x003163C7. Each byte is widened to uint32_t before
// its shift, because a byte of 0x80 or more shifted by 24 would not fit a signed int. The caller
// must have checked that bytes reaches past cell * 4 + 3.
uint32_t LittleEndianWord(const std::vector<uint8_t>& bytes, size_t cell) {
  return static_cast<uint32_t>(bytes[cell * 4]) | static_cast<uint32_t>(bytes[cell * 4 + 1]) << 8 |
         static_cast<uint32_t>(bytes[cell * 4 + 2]) << 16 | static_cast<uint32_t>(bytes[cell * 4 + 3]) << 24;
}

// Fixture for tests that start the renderer as a child process. Run and the folder work_ come from
// RenderRunTest; this class adds the shorthand for a run that should succeed and leave one file.
class OrbisRenderTest : public RenderRunTest {
 protected:
  OrbisRenderTest() : RenderRunTest("orbis_render_test_") {}

  // Runs a command line that must succeed and returns the bytes of one file it wrote.
  std::vector<uint8_t> Render(std::vector<std::string> args, const std::string& file) const {
    // The file name picks the option: .bgra and .png are pictures, and any other name, such as
    // one.depth, is asked for as depth. args is taken by value, so a caller can pass the same
    // state vector again for the next file.
    args.push_back(file.ends_with(".bgra") || file.ends_with(".png") ? "--out" : "--depth-out");
    args.push_back(file);
    const RunResult result = Run(args);
    // An ASSERT cannot stand here, since it returns no value and this function must return one.
    // After a failed run the read below still happens, so callers that index into the bytes check
    // their size first.
    EXPECT_EQ(result.status, 0) << result.err;
    return ReadBytes(work_ / file);
  }
};

TEST_F(OrbisRenderTest, BadCommandLinesExitTwoWithOneLineAndWriteNothing) {
  // Where a row also carries a valid --out a.png or --bench 3, that is there to leave the one
  // fault under test as the reason for refusal. Without it the row could be refused merely for
  // having nothing to do, as the empty first row is.
  const std::vector<std::vector<std::string>> cases = {
      {},                                 // nothing to do
      {"--bogus", "--out", "a.png"},      // unknown option
      {"a.png"},                          // stray argument
      {"--out"},                          // missing value
      {"--out", "a.png", "--mode"},       // missing value last
      {"--mode", "8", "--out", "a.png"},  // out of range
      {"--mode", "-1", "--out", "a.png"},
      {"--mode", "1x", "--out", "a.png"},
      {"--mode", "", "--out", "a.png"},
      {"--frame", "256", "--out", "a.png"},
      {"--frame", "0x10", "--out", "a.png"},      // hex only for seeds
      {"--keys", "tab:65536", "--out", "a.png"},  // seed above 0xFFFF
      {"--keys", "tab:0x10000", "--out", "a.png"},
      {"--keys", "tab:0x", "--out", "a.png"},
      {"--keys", "tab:-1", "--out", "a.png"},
      {"--keys", "tab", "--out", "a.png"},   // TAB without a seed
      {"--keys", "jump", "--out", "a.png"},  // unknown key
      {"--keys", "Space", "--out", "a.png"},
      {"--keys", "space,,add", "--out", "a.png"},
      {"--keys", "space,", "--out", "a.png"},
      {"--keys", "escape,space", "--out", "a.png"},  // nothing after the quit key
      {"--out", "a.jpg"},                            // unknown extension
      {"--out", "a"},
      {"--depth-out", ""},
      {"--depth-out", "d.png"},  // raw depth under a picture's name
      {"--depth-out", "d.PNG"},
      {"--depth-out", "d.bgra"},
      {"--out", "a.png", "--out", "b.png"},  // given twice
      {"--bench", "0"},
      {"--bench", "many"},
      {"--bench", "3", "--out", "a.png"},    // bench writes nothing
      {"--mode", "all", "--out", "a.png"},   // all modes only for bench
      {"--frame", "all", "--out", "a.png"},  // needs the frame placeholder
      {"--out", "a_%03d.png"},               // placeholder without all frames
      {"--frame", "all", "--bench", "3"},
      {"--threads", "0", "--bench", "3"},
      {"--threads", "65", "--bench", "3"},
      {"--threads", "two", "--bench", "3"},
      {"--threads", "", "--bench", "3"},
      {"--passes", "three", "--bench", "3"},
      {"--passes", "", "--bench", "3"},
  };
  for (const auto& args : cases) {
    // The brackets make an empty argument visible in a failure message, as in [--mode] [].
    std::string line;
    for (const std::string& arg : args) line += " [" + arg + "]";
    const RunResult result = Run(args);
    EXPECT_EQ(result.status, 2) << line;
    EXPECT_TRUE(result.err.starts_with("orbis-render: ")) << line << ": " << result.err;
    // Must come before the newline check. With empty output, size() - 1 wraps to the largest
    // size_t, which is also what find returns when it finds nothing, so the next check would pass.
    ASSERT_FALSE(result.err.empty()) << line;
    // The first newline is also the last character, so there is exactly one line and it is
    // terminated.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << line << ": " << result.err;
    EXPECT_TRUE(result.out.empty()) << line;
    // The folder is shared by all rows, so a file left by one row also fails the rows after it.
    EXPECT_TRUE(fs::is_empty(work_)) << line;
  }
}

TEST_F(OrbisRenderTest, HelpPrintsUsageAndSucceeds) {
  const RunResult result = Run({"--help"});
  EXPECT_EQ(result.status, 0);
  // Looks only for these pieces of text, so the help can be reworded or laid out anew as long as
  // each of them still appears.
  for (const char* word :
       {"--keys", "tab:SEED", "escape", "--bench", "--frame", "%03d", ".depth", "--passes", "Exit status"}) {
    EXPECT_NE(result.out.find(word), std::string::npos) << word;
  }
  EXPECT_TRUE(fs::is_empty(work_));
}

// The version CMake sets, and the commit wherever the build had one to read.
TEST_F(OrbisRenderTest, VersionNamesTheProjectVersionAndCommit) {
  // --bogus alone is refused with status 2; behind --version it must not matter.
  const RunResult result = Run({"--version", "--bogus"});
  EXPECT_EQ(result.status, 0);
  // exists accepts .git as a folder or as a plain file. Without it the pattern part is empty, and
  // since the whole output must match, a printed commit would then fail the test.
  const std::string commit =
      fs::exists(fs::path(ORBIS_SOURCE_DIR) / ".git") ? R"( \(commit [0-9a-f]{12}(-dirty)?\))" : "";
  // ORBIS_PROJECT_VERSION has to be a string literal: it is joined to the literal before it at
  // compile time, and only then is commit added.
  EXPECT_TRUE(std::regex_match(result.out, std::regex("orbis-render " ORBIS_PROJECT_VERSION + commit + "\n")))
      << result.out;
  EXPECT_TRUE(fs::is_empty(work_));
}

TEST_F(OrbisRenderTest, RawFilesHoldWholeBuffers) {
  // Both outputs are asked for in a single run, unlike Render, which gets one file per run.
  const RunResult result = Run({"--frame", "5", "--out", "f.bgra", "--depth-out", "f.depth"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(fs::file_size(work_ / "f.bgra"), kBufferBytes);
  EXPECT_EQ(fs::file_size(work_ / "f.depth"), kBufferBytes);
}

TEST_F(OrbisRenderTest, PngIsOpaqueRgbOfTheSamePicture) {
  const std::vector<std::string> state = {"--mode", "1", "--frame", "37"};
  const std::vector<uint8_t> bgra = Render(state, "f.bgra");
  // The returned bytes are the encoded PNG and are not needed; the call is made for the file and
  // its status check, and ReadPngFile decodes it below.
  Render(state, "f.png");
  RgbImage png;
  ASSERT_TRUE(ReadPngFile((work_ / "f.png").string(), png));
  EXPECT_EQ(png.width, 800);
  EXPECT_EQ(png.height, 450);
  EXPECT_FALSE(png.hadAlpha);
  // The two size checks guard the indexing in the loop: 360,000 pixels take 1,440,000 bytes as
  // BGRA and 1,080,000 as RGB.
  ASSERT_EQ(bgra.size(), kBufferBytes);
  ASSERT_EQ(png.rgb.size(), kBufferBytes / 4 * 3);
  size_t lit = 0;
  for (size_t i = 0; i < kBufferBytes / 4; ++i) {
    // The raw file stores blue, green, red and a fourth byte, the PNG red, green, blue, so offsets
    // 0 and 2 change places.
    ASSERT_EQ(png.rgb[i * 3 + 0], bgra[i * 4 + 2]) << "red of pixel " << i;
    ASSERT_EQ(png.rgb[i * 3 + 1], bgra[i * 4 + 1]) << "green of pixel " << i;
    ASSERT_EQ(png.rgb[i * 3 + 2], bgra[i * 4 + 0]) << "blue of pixel " << i;
    // Leaves out the fourth byte, so a pixel counts as lit only if it has some colour.
    lit += (bgra[i * 4] | bgra[i * 4 + 1] | bgra[i * 4 + 2]) != 0;
  }
  // The knot covers a good part of the window; an empty picture would prove nothing.
  EXPECT_GT(lit, 10000u);
}

TEST_F(OrbisRenderTest, KeysActInOrderBeforeModeAndFrame) {
  // The picture with no options, the reference below. It is mode 0, as the override check shows,
  // so one space leads to mode 1 and eight lead round through mode 7 back to it.
  const std::vector<uint8_t> start = Render({}, "start.bgra");
  EXPECT_EQ(Render({"--keys", "space"}, "space.bgra"), Render({"--mode", "1"}, "mode1.bgra"));
  EXPECT_NE(Render({"--keys", "space"}, "space2.bgra"), start);
  EXPECT_EQ(Render({"--keys", "space,space,space,space,space,space,space,space"}, "eight.bgra"), start);
  // --mode wins over the keys, whatever they left.
  EXPECT_EQ(Render({"--keys", "space,space", "--mode", "0"}, "override.bgra"), start);
  // 10 * 1.2 * 0.8 is 9.6000004, not 10 again.
  EXPECT_NE(Render({"--keys", "add,subtract"}, "zoom.bgra"), start);
  // The quit key is accepted as the last key, and the picture is still written, unchanged.
  EXPECT_EQ(Render({"--keys", "escape"}, "escape.bgra"), start);
  // Every TAB reseeds, so the later seed decides the lights.
  const std::vector<std::string> lit = {"--mode", "1"};
  // Appends the lit mode to a copy of the arguments, so that the seeds have lights to show up in.
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.end(), lit.begin(), lit.end());
    return args;
  };
  const std::vector<uint8_t> seedA = Render(with({"--keys", "tab:0x1234"}), "a.bgra");
  const std::vector<uint8_t> seedB = Render(with({"--keys", "tab:777"}), "b.bgra");
  // The two equalities below rest on this: a renderer that ignored the seeds would satisfy them
  // too.
  EXPECT_NE(seedA, seedB);
  EXPECT_EQ(Render(with({"--keys", "tab:777,tab:4660"}), "ba.bgra"), seedA);      // 4660 = 0x1234
  EXPECT_EQ(Render(with({"--keys", "tab:0x1234,tab:0x309"}), "ab.bgra"), seedB);  // 0x309 = 777
}

// The same state built in this process, the way the frame loop would reach it.
struct InProcessCase {
  // Each case states one view twice: keys, seeds, mode and frame for the scene built here, args
  // for the program. The two must be changed together. In the second case two spaces leave mode 2,
  // so mode is -1 and args has no --mode.
  std::vector<uintptr_t> keys;
  std::vector<uint16_t> seeds;  // one per TAB, in order
  std::vector<std::string> args;
  int mode;  // -1: whatever the keys leave
  uint32_t frame;
};

// ReadTestSeed takes no arguments, so the seed reaches it through this global, which has to be set
// before the TAB message is handled.
uint16_t gTestSeed = 0;
uint16_t ReadTestSeed() { return gTestSeed; }

TEST_F(OrbisRenderTest, FilesEqualRenderFrameInProcess) {
  const std::vector<InProcessCase> cases = {
      {{}, {}, {}, 0, 0},
      {{kVkTab, kVkAdd, kVkSpace, kVkSpace},
       {0x1234},
       {"--keys", "tab:0x1234,add,space,space", "--frame", "200"},
       -1,
       200},
      {{kVkSubtract, kVkTab}, {65535}, {"--keys", "subtract,tab:65535", "--mode", "7", "--frame", "77"}, 7, 77},
      {{kVkAdd, kVkAdd, kVkAdd}, {}, {"--keys", "add,add,add", "--mode", "3", "--frame", "255"}, 3, 255},
      {{}, {}, {"--mode", "5", "--frame", "128"}, 5, 128},
  };
  for (const InProcessCase& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += " " + arg;
    auto scene = std::make_unique<Scene>();
    PrepareScene(*scene);
    size_t tab = 0;
    for (uintptr_t key : c.keys) {
      // tab moves on only at a TAB, so seeds needs at least as many entries as keys has TABs; a
      // shorter list would be read past its end.
      if (key == kVkTab) gTestSeed = c.seeds[tab++];
      HandleWindowMessage(*scene, kWmKeyDown, key, ReadTestSeed);
    }
    // Set after the keys, because --mode overrides whatever mode they left.
    if (c.mode >= 0) scene->view.renderMode = static_cast<uint8_t>(c.mode);
    scene->frameCounter = c.frame;
    RenderFrame(*scene);

    std::vector<std::string> args = c.args;
    for (const char* arg : {"--out", "f.bgra", "--depth-out", "f.depth"}) args.push_back(arg);
    const RunResult result = Run(args);
    ASSERT_EQ(result.status, 0) << line << ": " << result.err;
    const std::vector<uint8_t> colors = ReadBytes(work_ / "f.bgra");
    const std::vector<uint8_t> depths = ReadBytes(work_ / "f.depth");
    ASSERT_EQ(colors.size(), kBufferBytes) << line;
    ASSERT_EQ(depths.size(), kBufferBytes) << line;
    size_t colorMismatches = 0;
    size_t depthMismatches = 0;
    for (size_t i = 0; i < kBufferBytes / 4; ++i) {
      // Mismatches are counted, so a wrong picture gives one failure with a number, not up to
      // 360,000 of them.
      colorMismatches += LittleEndianWord(colors, i) != scene->colorBuffer.pixels[i];
      // The cast compares the depth cell's 32 bits with the word from the file, whatever the sign
      // of the depth.
      depthMismatches += LittleEndianWord(depths, i) != static_cast<uint32_t>(scene->depthBuffer.cells[i]);
    }
    EXPECT_EQ(colorMismatches, 0u) << line;
    EXPECT_EQ(depthMismatches, 0u) << line;
  }
}

// One pass, two and the timed choice leave the same buffers, in a mode that
// shades per pixel and a flat one, on one thread and shared.
TEST_F(OrbisRenderTest, EveryPassesChoiceDrawsTheSameBits) {
  for (const std::vector<std::string>& view : {std::vector<std::string>{"--mode", "7", "--frame", "40"},
                                               {"--mode", "0", "--keys", "add,add", "--threads", "1"}}) {
    std::string line;
    for (const std::string& arg : view) line += " " + arg;
    auto with = [&](const char* passes) {
      std::vector<std::string> args = view;
      args.insert(args.end(), {"--passes", passes});
      return args;
    };
    // The one-pass buffers are the reference. Each needs its own run, since Render asks for a
    // single file.
    const std::vector<uint8_t> colors = Render(with("one"), "one.bgra");
    const std::vector<uint8_t> depths = Render(with("one"), "one.depth");
    ASSERT_EQ(colors.size(), kBufferBytes) << line;
    for (const char* passes : {"two", "chosen"}) {
      EXPECT_EQ(Render(with(passes), "other.bgra"), colors) << line << " --passes " << passes;
      EXPECT_EQ(Render(with(passes), "other.depth"), depths) << line << " --passes " << passes;
    }
  }
}

TEST_F(OrbisRenderTest, AllFramesMatchSingleFrames) {
  // A single space stands for mode 1 here, which lets the single frames below be asked for with
  // --mode 1. The depth name has no extension, which the option accepts.
  const RunResult result = Run({"--keys", "space", "--frame", "all", "--out", "f_%03d.bgra", "--depth-out", "d_%03d"});
  ASSERT_EQ(result.status, 0) << result.err;
  for (int frame = 0; frame < 256; ++frame) {
    char name[32];
    std::snprintf(name, sizeof name, "f_%03d.bgra", frame);
    ASSERT_EQ(fs::file_size(work_ / name), kBufferBytes) << name;
    std::snprintf(name, sizeof name, "d_%03d", frame);
    ASSERT_EQ(fs::file_size(work_ / name), kBufferBytes) << name;
  }
  const std::vector<uint8_t> first = ReadBytes(work_ / "f_000.bgra");
  // Without this, a run that wrote the same picture 256 times could only be caught by the few
  // frames compared below.
  EXPECT_NE(ReadBytes(work_ / "f_001.bgra"), first);
  // The first two frames, one with two digits to check the zero padding (f_099), and the last.
  for (int frame : {0, 1, 99, 255}) {
    char name[32];
    std::snprintf(name, sizeof name, "f_%03d.bgra", frame);
    const std::vector<uint8_t> all = ReadBytes(work_ / name);
    EXPECT_EQ(Render({"--mode", "1", "--frame", std::to_string(frame)}, "single.bgra"), all) << name;
    std::snprintf(name, sizeof name, "d_%03d", frame);
    EXPECT_EQ(Render({"--mode", "1", "--frame", std::to_string(frame)}, "single.depth"), ReadBytes(work_ / name))
        << name;
  }
}

TEST_F(OrbisRenderTest, BenchPrintsOneLinePerModeWithFiveFigures) {
  // The groups are 1 mode, 2 frames, 3 median, 4 minimum, 5 maximum, 6 frames per second and 7
  // threads; the loop below reads them by these numbers. A line with anything before or after the
  // form does not match.
  const std::regex lineForm(
      R"(mode ([0-7]) frames (\d+) median_ms ([0-9.]+) min_ms ([0-9.]+) max_ms ([0-9.]+) fps ([0-9.]+) threads (\d+))");
  struct BenchCase {
    std::vector<std::string> args;
    std::vector<int> modes;
    int frames;
    int threads;
  };
  // By default one thread per processor this process (and so the child) may
  // run on, and never more than that whatever --threads asks.
  const int processors = AvailableProcessorCount();
  // The expected thread count is the smaller of the request and the processors: --threads 3 gives
  // 2 on a two-processor machine and 3 on a larger one. In the second row the mode comes from the
  // keys, two spaces giving mode 2.
  const std::vector<BenchCase> cases = {
      {{"--bench", "5", "--mode", "all"}, {0, 1, 2, 3, 4, 5, 6, 7}, 5, processors},
      {{"--bench", "4", "--keys", "space,space", "--frame", "250", "--threads", "3"}, {2}, 4, std::min(3, processors)},
      {{"--bench", "2", "--mode", "3", "--threads", "64"}, {3}, 2, processors},
      {{"--bench", "1", "--mode", "6", "--threads", "1"}, {6}, 1, 1},
  };
  for (const BenchCase& c : cases) {
    const RunResult result = Run(c.args);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::is_empty(work_));
    std::istringstream lines(result.out);
    std::string line;
    size_t index = 0;
    while (std::getline(lines, line)) {
      std::smatch match;
      ASSERT_TRUE(std::regex_match(line, match, lineForm)) << line;
      // Stops at a surplus line before modes is indexed past its end.
      ASSERT_LT(index, c.modes.size()) << line;
      EXPECT_EQ(std::stoi(match[1]), c.modes[index]) << line;
      EXPECT_EQ(std::stoi(match[2]), c.frames) << line;
      const double median = std::stod(match[3]);
      const double minimum = std::stod(match[4]);
      const double maximum = std::stod(match[5]);
      EXPECT_LE(minimum, median) << line;
      EXPECT_LE(median, maximum) << line;
      EXPECT_GT(std::stod(match[6]), 0.0) << line;
      EXPECT_EQ(std::stoi(match[7]), c.threads) << line;
      ++index;
    }
    // Catches missing lines: with no output at all the loop body never runs and none of its checks
    // could fail.
    EXPECT_EQ(index, c.modes.size()) << result.out;
  }
}

}  // namespace
