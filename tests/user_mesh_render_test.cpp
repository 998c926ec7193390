// orbis-render --mesh run as a program: the frames of a user's file equal
// those of the load in process, a file that cannot be shown ends the run with
// one line and status 2 before anything is written, damaged copies of real
// files never crash it, and without --mesh the knot's start-up is unchanged.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/window_proc.h"
#include "render/frame.h"
#include "model/mesh_reader.h"
#include "render_runs.h"
#include "sample_files.h"
#include "model/user_mesh.h"
#include "tools/lib/model_3ds.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSamples = sample_files::kFolder;
// The size an "f.bgra" picture must have, at four bytes a pixel.
constexpr size_t kBufferBytes = size_t{kScreenPixels} * 4;

// Joins four bytes, lowest first. Each byte is widened to 32 unsigned bits before its shift, so a
// top byte of 0x80 or more does not reach the sign bit of an int. There is no bounds check: the
// caller must make sure that at + 3 lies inside the bytes.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Stands in as the seed source that HandleWindowMessage asks for, always 0, so the key presses
// give the same scene on every run.
uint16_t ReadNoSeed() { return 0; }

class UserMeshRenderTest : public RenderRunTest {
 protected:
  UserMeshRenderTest() : RenderRunTest("orbis_user_mesh_render_") {}
};

// Counts the pixels of the file that differ from the buffer.
size_t Mismatches(const std::vector<uint8_t>& file, const ColorBuffer& buffer) {
  // The file must hold kBufferBytes, so callers assert its size first. Pixel i is the word at byte
  // i * 4, and each comparison that differs adds 1.
  size_t count = 0;
  for (size_t i = 0; i < kScreenPixels; ++i) count += Word(file, i * 4) != buffer.pixels[i];
  return count;
}

TEST_F(UserMeshRenderTest, SampleFramesEqualTheLoadInProcess) {
  NEED_SAMPLE_FILES();
  const struct {
    const char* file;
    int mode;
    int frame;
    std::vector<uintptr_t> keys;  // zoom keys, from the framed scale on
  } cases[] = {
      {"skull.3ds", 0, 0, {}},
      {"p47d.3ds", 3, 40, {}},
      {"fels.3ds", 7, 200, {kVkAdd, kVkAdd}},
      {"house.3ds", 1, 128, {kVkSubtract}},
      {"plane.3ds", 5, 77, {}},
  };
  for (const auto& c : cases) {
    const std::string path = (kSamples / c.file).string();
    auto scene = std::make_unique<Scene>();
    char error[kLoadErrorSize];
    ASSERT_TRUE(LoadMeshFile(path.c_str(), *scene, error, sizeof error)) << error;
    PrepareSceneFromMesh(*scene);
    std::string keys;
    // The presses are applied in process and spelt out for the command line in the same order: two
    // kVkAdd become "add,add". They come after the load because the zoom starts from the scale
    // that the load has set.
    for (uintptr_t key : c.keys) {
      HandleWindowMessage(*scene, kWmKeyDown, key, ReadNoSeed);
      keys += std::string(keys.empty() ? "" : ",") + (key == kVkAdd ? "add" : "subtract");
    }
    scene->view.renderMode = static_cast<uint8_t>(c.mode);
    scene->frameCounter = static_cast<uint32_t>(c.frame);
    RenderFrame(*scene);

    std::vector<std::string> args = {
        "--mesh", path, "--mode", std::to_string(c.mode), "--frame", std::to_string(c.frame), "--out", "f.bgra"};
    if (!keys.empty()) args.insert(args.end(), {"--keys", keys});
    const RunResult result = Run(args);
    ASSERT_EQ(result.status, 0) << c.file << ": " << result.err;
    EXPECT_EQ(result.err, "") << c.file;
    const std::vector<uint8_t> picture = ReadBytes(work_ / "f.bgra");
    ASSERT_EQ(picture.size(), kBufferBytes) << c.file;
    EXPECT_EQ(Mismatches(picture, scene->colorBuffer), 0u) << c.file;

    // Framed (not zoomed), the model is there and inside the window's margin.
    if (!c.keys.empty()) continue;
    // A zero word counts as background. The limits are the fitted radius of 202.5 pixels around
    // the middle of the window: 224.5 - 202.5 = 22 and 224.5 + 202.5 = 427 for rows, 399.5 - 202.5
    // = 197 and 399.5 + 202.5 = 602 for columns.
    size_t lit = 0;
    for (int row = 0; row < kScreenHeight; ++row) {
      for (int column = 0; column < kScreenWidth; ++column) {
        if (Word(picture, size_t(row * kScreenWidth + column) * 4) == 0) continue;
        ++lit;
        ASSERT_TRUE(row >= 22 && row <= 427 && column >= 197 && column <= 602)
            << c.file << " lights row " << row << ", column " << column;
      }
    }
    // A blank picture would pass the margin check above, so a real number of lit pixels is wanted
    // too.
    EXPECT_GT(lit, 1000u) << c.file;
  }
}

TEST_F(UserMeshRenderTest, RefusedFilesExitTwoWithOneLineAndWriteNothing) {
  NEED_SAMPLE_FILES();
  // Half the file ends inside a chunk: the one at 26286 with length 982 would run to 27268, but
  // the data stops at 26678.
  std::vector<uint8_t> skull = ReadBytes(kSamples / "skull.3ds");
  skull.resize(skull.size() / 2);
  const fs::path half = root_ / "half skull.3ds";
  WriteBytes(half, skull);
  fs::create_directories(root_ / "folder");
  // One face past the limit, in 16 objects of three vertices.
  const fs::path tooMany = root_ / "too many faces.3ds";
  // A 3DS face count has 16 bits, at most 65535 an object, so 1000001 faces need at least 16
  // objects. The limit is thus met by the sum over the objects, not by one of them.
  WriteBytes(tooMany, MakeSizedModel3ds(48, kMaxUserFaces + 1));
  const struct {
    fs::path path;
    const char* problem;
  } cases[] = {
      {tooMany, "mesh has more than 1000000 faces (1000001 with chunk 0x4120 at offset 7501116)"},
      {kSamples / "p47d.txt", "not a 3DS file (first chunk id 0x6854)" /* "Th" */},
      {half, "truncated chunk 0x4111 at offset 26286 (length 982, the data ends at 26678)"},
      {root_ / "no such file.3ds", "cannot open the file (No such file or directory)"},
      {root_ / "folder", "not a regular file (a directory), so it is not read"},
  };
  for (const auto& c : cases) {
    // Both picture formats are tried, each with a depth file as well, so an output opened before
    // the mesh is judged would show up in work_.
    for (const char* out : {"f.png", "f.bgra"}) {
      const RunResult result = Run({"--mesh", c.path.string(), "--out", out, "--depth-out", "f.depth"});
      EXPECT_EQ(result.status, 2) << c.path;
      EXPECT_EQ(result.err, "orbis-render: " + c.path.string() + ": " + c.problem + "\n");
      EXPECT_TRUE(fs::is_empty(work_)) << c.path;
    }
  }
  const RunResult bench = Run({"--mesh", tooMany.string(), "--bench", "3"});
  EXPECT_EQ(bench.status, 2);
  EXPECT_EQ(bench.err.find('\n'), bench.err.size() - 1) << bench.err;
  // An empty name is turned down as an argument, so the message names the option instead of a
  // path.
  const RunResult empty = Run({"--mesh", "", "--out", "f.png"});
  EXPECT_EQ(empty.status, 2);
  EXPECT_EQ(empty.err, "orbis-render: --mesh wants a file name\n");
}

// Header offsets of the chunks of a 3DS file, containers walked into.
void CollectChunks(const std::vector<uint8_t>& bytes, size_t start, size_t end, std::vector<size_t>& out) {
  size_t p = start;
  // A header takes 6 bytes, two of id and four of length. The subtraction cannot wrap while p
  // stays at or below end, which the length check below keeps true for the step to the next chunk.
  while (end - p >= 6) {
    const uint16_t id = static_cast<uint16_t>(bytes[p] | bytes[p + 1] << 8);
    const uint32_t length = Word(bytes, p + 2);
    // The length includes the header, so a value under 6 is impossible, and 0 would keep the loop
    // on the same chunk for ever. Comparing with end - p avoids an overflow in p + length.
    if (length < 6 || length > end - p) return;
    out.push_back(p);
    size_t body = p + 6;
    // An object's name and its closing zero stand before its inner chunks: the name "l" moves body
    // from p + 6 to p + 8.
    if (id == 0x4000) {
      while (body < p + length && bytes[body] != 0) ++body;
      ++body;
    }
    // Only these ids are entered, so a parent's offset comes before those of its children. Other
    // chunks are listed and then stepped over whole.
    if (id == 0x4D4D || id == 0x3D3D || id == 0x4000 || id == 0x4100 || id == 0xB000)
      CollectChunks(bytes, body, p + length, out);
    p += length;
  }
}

// Cut short anywhere, a real file is refused; with one chunk length changed it
// is refused or drawn, and never crashes the program.
TEST_F(UserMeshRenderTest, DamagedCopiesAreRefusedAndNeverCrash) {
  NEED_SAMPLE_FILES();
  const fs::path damaged = root_ / "damaged.3ds";
  const std::string prefix = "orbis-render: " + damaged.string() + ": ";
  for (const char* name : {"fels.3ds", "gun.3ds"}) {
    const std::vector<uint8_t> bytes = ReadBytes(kSamples / name);
    ASSERT_FALSE(bytes.empty()) << name;
    // The small cuts fall around the ends of the first two headers, at 6 and 12 bytes; the last
    // one lacks a single byte.
    std::vector<size_t> cuts = {0, 1, 5, 6, 7, 11, 12, bytes.size() - 1};
    // Spreads 23 cuts over the file, each moved on by i bytes. The last, at 23/24 of the size plus
    // 23, is short of the whole only for files over 552 bytes; the 304 faces of gun.3ds alone take
    // more.
    for (size_t i = 1; i < 24; ++i) cuts.push_back(bytes.size() * i / 24 + i);
    for (size_t cut : cuts) {
      WriteBytes(damaged, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
      const RunResult result = Run({"--mesh", damaged.string(), "--out", "f.bgra"});
      ASSERT_EQ(result.status, 2) << name << " cut at " << cut << ": " << result.err;
      // The prefix shows that the message names this file, and the first newline being the last
      // character shows that it is a single line.
      EXPECT_EQ(result.err.rfind(prefix, 0), 0u) << result.err;
      EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
      EXPECT_TRUE(fs::is_empty(work_)) << name << " cut at " << cut;
    }

    std::vector<size_t> chunks;
    CollectChunks(bytes, 0, bytes.size(), chunks);
    // Fails if the walk did not get into the containers, as the loop below would then damage next
    // to nothing.
    ASSERT_GT(chunks.size(), 8u) << name;
    int refused = 0;
    for (size_t at : chunks) {
      const uint32_t length = Word(bytes, at + 2);
      // One too long, one too short, less than a header, the largest value, and the top bit
      // flipped. A length of 982 becomes 983, 981, 5, 4294967295 and 2147484630.
      for (uint32_t changed : {length + 1, length - 1, 5u, 0xFFFFFFFFu, length ^ 0x80000000u}) {
        std::vector<uint8_t> copy = bytes;
        // Writes the length back lowest byte first, behind the two id bytes, as Word reads it: 982
        // is stored as D6 03 00 00.
        for (int i = 0; i < 4; ++i) copy[at + 2 + size_t(i)] = static_cast<uint8_t>(changed >> (8 * i));
        WriteBytes(damaged, copy);
        const RunResult result = Run({"--mesh", damaged.string(), "--out", "f.bgra"});
        // Checked apart from the other statuses so that the failure names the chunk and the length
        // that caused it.
        ASSERT_NE(result.status, -1) << name << ": chunk at " << at << " length " << changed;
        if (result.status == 2) {
          ++refused;
          EXPECT_EQ(result.err.rfind(prefix, 0), 0u) << result.err;
          EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
          EXPECT_TRUE(fs::is_empty(work_));
        } else {
          ASSERT_EQ(result.status, 0) << result.err;
          EXPECT_EQ(fs::file_size(work_ / "f.bgra"), kBufferBytes);
        }
        // A copy that was drawn leaves its picture behind. Without this the next refusal would
        // find work_ not empty, and a later size check could pass on an old file.
        fs::remove_all(work_);
        fs::create_directories(work_);
      }
    }
    // Either outcome is accepted for a single copy, so this makes sure that changed lengths are
    // noticed at all.
    EXPECT_GT(refused, 0) << name;
  }
}

// Without --mesh, and with the knot's bytes read from its file and prepared
// by the start-up from a mesh, the frames are those of the embedded start-up.
TEST_F(UserMeshRenderTest, WithoutAFileTheKnotStartUpIsUnchanged) {
  auto embedded = std::make_unique<Scene>();
  PrepareScene(*embedded);
  EXPECT_EQ(embedded->view.scale, 10.0f);

  auto fromFile = std::make_unique<Scene>();
  const std::vector<uint8_t> knot = ReadBytes(fs::path(ORBIS_SOURCE_DIR) / "assets" / "torus_knot.3ds");
  // Reads with ReadMesh3ds and not LoadMeshFile, which would also centre and scale the mesh.
  ASSERT_EQ(ReadMesh3ds(knot.data(), knot.size(), fromFile->mesh).error, MeshReadError::kNone);
  PrepareSceneFromMesh(*fromFile);
  // The knot keeps the file's coordinates: its box, about 4 units off centre
  // along x, is not moved to the origin as a loaded model's would be.
  float lo = fromFile->mesh.vertices[0].x, hi = lo;
  for (uint32_t i = 0; i < embedded->mesh.vertexCount; ++i) {
    const Vector3& a = embedded->mesh.vertices[i];
    const Vector3& b = fromFile->mesh.vertices[i];
    ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "vertex " << i;
    lo = std::min(lo, a.x);
    hi = std::max(hi, a.x);
  }
  // The sum is twice the middle of the box along x: about 8 in size for a box 4 units off, and
  // near 0 if it had been centred.
  EXPECT_GT(std::fabs(lo + hi), 1.0f);
  for (int mode = 0; mode < 8; ++mode) {
    // Gives each mode its own point of the turn, from frame 5 for mode 0 to frame 222 for mode 7.
    const int frame = 31 * mode + 5;
    // Both scenes are reused from mode to mode while the program starts afresh each time, so the
    // pictures match only if a frame leaves nothing behind that alters the next.
    for (Scene* scene : {embedded.get(), fromFile.get()}) {
      scene->view.renderMode = static_cast<uint8_t>(mode);
      scene->frameCounter = static_cast<uint32_t>(frame);
      RenderFrame(*scene);
    }
    const RunResult result = Run({"--mode", std::to_string(mode), "--frame", std::to_string(frame), "--out", "f.bgra"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<uint8_t> picture = ReadBytes(work_ / "f.bgra");
    ASSERT_EQ(picture.size(), kBufferBytes);
    EXPECT_EQ(Mismatches(picture, embedded->colorBuffer), 0u) << "mode " << mode;
    EXPECT_EQ(Mismatches(picture, fromFile->colorBuffer), 0u) << "mode " << mode;
  }
}

}  // namespace
