// A user's 3DS file in place of the knot: reading it from disk, refusing a
// bad one with one line and an empty store, centring and framing a good one,
// and the start-up without a file left as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "render/frame.h"
#include "model/mesh_reader.h"
#include "render_runs.h"
#include "sample_files.h"
#include "model/user_mesh.h"
#include "tools/lib/model_3ds.h"

namespace fs = std::filesystem;

namespace {

// The repository's samples/, or the folder ORBIS_SAMPLES names (tools/lib/samples.sh).
const fs::path kSamples = sample_files::kFolder;

// Main, editor and one object of that name opened; where each starts,
// outermost first.
struct OpenChunks {
  size_t main, editor, object;
};
OpenChunks OpenObject(ChunkWriter& c, const char* name) {
  OpenChunks at;
  at.main = c.Open(0x4D4D);
  at.editor = c.Open(0x3D3D);
  at.object = c.Open(0x4000);
  c.Name(name);
  return at;
}

// A valid file with a light and nothing to draw.
std::vector<uint8_t> LightOnlyFile() {
  ChunkWriter c;
  const OpenChunks outer = OpenObject(c, "l");
  const size_t light = c.Open(0x4600);
  for (float f : {1.0f, 2.0f, 3.0f}) c.F32(f);
  for (size_t at : {light, outer.object, outer.editor, outer.main}) c.Close(at);
  return c.bytes;
}

struct Bounds {
  Vector3 lo, hi;
  long double radius;  // of the farthest vertex from the origin
};

Bounds BoundsOf(const MeshStore& mesh) {
  Bounds b{mesh.vertices[0], mesh.vertices[0], 0};
  for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
    const Vector3& v = mesh.vertices[i];
    b.lo = {std::min(b.lo.x, v.x), std::min(b.lo.y, v.y), std::min(b.lo.z, v.z)};
    b.hi = {std::max(b.hi.x, v.x), std::max(b.hi.y, v.y), std::max(b.hi.z, v.z)};
    const long double x = v.x, y = v.y, z = v.z;
    b.radius = std::max(b.radius, sqrtl(x * x + y * y + z * z));
  }
  return b;
}

void ExpectEmpty(const MeshStore& mesh, const std::string& what) {
  EXPECT_EQ(mesh.vertexCount, 0) << what;
  EXPECT_EQ(mesh.faceCount, 0) << what;
  EXPECT_EQ(mesh.faces[0].a, kFaceTerminatorIndex) << what;
  EXPECT_EQ(mesh.faces[0].b, kFaceTerminatorIndex) << what;
}

class UserMeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshScratchDir("orbis_user_mesh_");
    scene_ = std::make_unique<Scene>();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Loads the file into a store that still holds the knot, so that a refusal
  // must really empty it.
  bool Load(const fs::path& path, std::string& error) {
    LoadEmbeddedMesh(scene_->mesh);
    char text[kLoadErrorSize];
    const bool ok = LoadMeshFile(path.c_str(), *scene_, text, sizeof text);
    error = text;
    return ok;
  }

  fs::path dir_;
  std::unique_ptr<Scene> scene_;
};

TEST(FrameLoadedMeshTest, CentresTheBoxScalesToFixedUnitsAndFitsTheSphere) {
  auto mesh = std::make_unique<MeshStore>();
  ViewSettings view;
  // Box (0, 0, 0)..(2, 4, 4): centre (1, 2, 2), offsets up to 2, so halved
  // to fixed units; the corners are then 1.5 from the centre.
  mesh->vertexCount = 3;
  mesh->vertices[0] = {0, 0, 0};
  mesh->vertices[1] = {2, 4, 4};
  mesh->vertices[2] = {1, 4, 0};
  FrameLoadedMesh(*mesh, view);
  const Vector3 moved[3] = {{-0.5f, -1, -1}, {0.5f, 1, 1}, {0, 1, -1}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(mesh->vertices[i].x, moved[i].x) << i;
    EXPECT_EQ(mesh->vertices[i].y, moved[i].y) << i;
    EXPECT_EQ(mesh->vertices[i].z, moved[i].z) << i;
  }
  EXPECT_EQ(view.scale, 135.0f);  // 202.5 / 1.5

  // Zoomed before: the loaded model sets its own scale all the same. Offsets
  // of 4 are quartered.
  mesh->vertexCount = 2;
  mesh->vertices[0] = {-4, 10, 0};
  mesh->vertices[1] = {4, 10, 0};
  view.scale = 123.0f;
  FrameLoadedMesh(*mesh, view);
  EXPECT_EQ(mesh->vertices[0].x, -1.0f);
  EXPECT_EQ(mesh->vertices[0].y, 0.0f);
  EXPECT_EQ(view.scale, 202.5f);
}

// No NaN or infinite scale from a point, a speck, or the float range's ends.
TEST(FrameLoadedMeshTest, ExtremeSizesKeepAFiniteScale) {
  const float tiny = std::numeric_limits<float>::denorm_min();
  const float huge = std::numeric_limits<float>::max();
  const struct {
    const char* what;
    Vector3 a, b;
    float expectScale;  // 0: fitted, checked by the product
  } cases[] = {
      {"one point", {7, -3, 5}, {7, -3, 5}, 10.0f},
      {"a speck of two denormals", {0, 0, 0}, {tiny, tiny, 0}, 0},
      {"the whole float range", {-huge, -huge, -huge}, {huge, huge, huge}, 0},
      {"far out at one end", {huge, 0, 0}, {huge / 2, 1, 1}, 0},
  };
  for (const auto& c : cases) {
    auto mesh = std::make_unique<MeshStore>();
    ViewSettings view;
    mesh->vertexCount = 2;
    mesh->vertices[0] = c.a;
    mesh->vertices[1] = c.b;
    FrameLoadedMesh(*mesh, view);
    ASSERT_TRUE(std::isfinite(view.scale) && view.scale > 0) << c.what << ": " << view.scale;
    for (int i = 0; i < 2; ++i) {
      const Vector3& v = mesh->vertices[i];
      ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << c.what;
    }
    if (c.expectScale != 0) {
      EXPECT_EQ(view.scale, c.expectScale) << c.what;
      EXPECT_EQ(mesh->vertices[0].x, mesh->vertices[1].x) << c.what;
    } else {
      const long double fit = BoundsOf(*mesh).radius * view.scale;
      EXPECT_NEAR(static_cast<double>(fit), 202.5, 202.5 * 1e-6) << c.what;
    }
  }
}

// Every sample loads with the counts its table gives, centred and framed, and
// all of its picture stays inside the window as it turns; geosphere.3DS, too
// large for the fixed store, gets a store of its own.
TEST_F(UserMeshTest, SampleFilesLoadCentredAndFitTheWindow) {
  NEED_SAMPLE_FILES();
  const struct {
    const char* file;
    int vertices, faces;
  } cases[] = {
      {"CameraRollAnim.3ds", 26, 12}, {"RotatingCube.3DS", 26, 12},    {"cubes_with_alpha.3DS", 130, 60},
      {"fels.3ds", 386, 768},         {"icosphere.3ds", 63, 80},       {"gun.3ds", 160, 304},
      {"p47d.3ds", 1931, 3500},       {"house.3ds", 952, 1187},        {"plane.3ds", 4, 2},
      {"skull.3ds", 1306, 2294},      {"mak_running.3DS", 1883, 1554}, {"geosphere.3DS", 5980, 11520},
  };
  for (const auto& c : cases) {
    std::string error;
    ASSERT_TRUE(Load(kSamples / c.file, error)) << error;
    EXPECT_EQ(error, "");
    const MeshStore& mesh = scene_->mesh;
    EXPECT_EQ(mesh.vertexCount, c.vertices) << c.file;
    EXPECT_EQ(mesh.faceCount, c.faces) << c.file;
    const Bounds b = BoundsOf(mesh);
    const float extent = std::max({b.hi.x - b.lo.x, b.hi.y - b.lo.y, b.hi.z - b.lo.z});
    for (float sum : {b.lo.x + b.hi.x, b.lo.y + b.hi.y, b.lo.z + b.hi.z})
      EXPECT_LE(std::fabs(sum), extent * 1e-6f) << c.file << ": box not centred";
    EXPECT_NEAR(static_cast<double>(b.radius * scene_->view.scale), 202.5, 1e-3) << c.file;

    // Drawn, in every eighth frame of the turn: something is there, and nothing
    // comes nearer the window's edge than the 22-pixel margin.
    PrepareSceneFromMesh(*scene_);
    int covered = 0;
    for (uint32_t frame = 0; frame < 256; frame += 8) {
      scene_->frameCounter = frame;
      RenderFrame(*scene_);
      for (int row = 0; row < kScreenHeight; ++row) {
        for (int column = 0; column < kScreenWidth; ++column) {
          if (scene_->depthBuffer.cells[row * kScreenWidth + column] == kDepthReset) continue;
          ++covered;
          ASSERT_TRUE(row >= 22 && row <= 427 && column >= 197 && column <= 602)
              << c.file << " frame " << frame << " draws at row " << row << ", column " << column;
        }
      }
    }
    EXPECT_GT(covered, 0) << c.file;
  }
}

// Each bad file: false, one line "PATH: problem", the empty store, the scale untouched.
TEST_F(UserMeshTest, BadFilesAreRefusedWithOneLineAndAnEmptyStore) {
  const std::vector<ModelVertex> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  std::vector<ModelVertex> big(4096, ModelVertex{1, 2, 3});
  big[1] = {5, 5, 5};
  std::vector<ModelFace> bigFaces(18, ModelFace{0, 1, 2});
  bigFaces[17] = {3, 4100, 5};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  WriteBytes(dir_ / "model.3ds", OneObjectModel3ds("m", big, bigFaces));
  WriteBytes(dir_ / "nan.3ds", OneObjectModel3ds("m", {{0, 0, 0}, {1, nan, 0}, {0, 1, 0}}, {{0, 1, 2}}));
  WriteBytes(dir_ / "inf.3ds", OneObjectModel3ds("m", {{0, 0, 0}, {1, 0, 0}, {0, 1, -inf}}, {{0, 1, 2}}));
  WriteBytes(dir_ / "light.3ds", LightOnlyFile());
  WriteBytes(dir_ / "no faces.3ds", OneObjectModel3ds("m", square, {}));
  WriteBytes(dir_ / "empty.3ds", {});
  WriteBytes(dir_ / "text.3ds", {'h', 'e', 'l', 'l', 'o', '\n', 'w', 'o', 'r', 'l', 'd', '\n'});
  std::vector<uint8_t> cut = OneObjectModel3ds("m", square, {{0, 1, 2}, {0, 2, 3}});
  cut.resize(cut.size() - 5);
  WriteBytes(dir_ / "cut.3ds", cut);
  fs::create_directories(dir_ / "folder.3ds");
  // Sparse files: the limit is the size, not the disk space.
  for (const char* name : {"over.3ds", "at.3ds"}) std::ofstream(dir_ / name).close();
  fs::resize_file(dir_ / "over.3ds", kMaxMeshFileBytes + 1);
  fs::resize_file(dir_ / "at.3ds", kMaxMeshFileBytes);

  const struct {
    const char* file;
    const char* problem;
  } cases[] = {
      {"model.3ds", "face 17 uses vertex 4100, but the mesh has 4096 vertices (chunk 0x4120 at offset 49186)"},
      {"nan.3ds", "vertex 1 has a coordinate that is not a finite number"},
      {"inf.3ds", "vertex 2 has a coordinate that is not a finite number"},
      {"light.3ds", "no triangle mesh in the file"},
      {"no faces.3ds", "no triangle mesh in the file"},
      {"empty.3ds", "not a 3DS file (only 0 bytes)"},
      {"text.3ds", "not a 3DS file (first chunk id 0x6568)"},
      {"cut.3ds", "truncated chunk 0x4120 at offset 82 (length 24, the data ends at 101)"},
      {"missing.3ds", "cannot open the file (No such file or directory)"},
      {"folder.3ds", "not a regular file (a directory), so it is not read"},
      {"over.3ds", "file is larger than 64 MiB, too large for a 3DS mesh"},
      {"at.3ds", "not a 3DS file (first chunk id 0x0000)"},  // exactly at the limit: read, then judged
  };
  for (const auto& c : cases) {
    std::string error;
    scene_->view.scale = 3.25f;
    EXPECT_FALSE(Load(dir_ / c.file, error)) << c.file;
    EXPECT_EQ(error, (dir_ / c.file).string() + ": " + c.problem);
    EXPECT_EQ(error.find('\n'), std::string::npos);
    ExpectEmpty(scene_->mesh, c.file);
    EXPECT_EQ(scene_->view.scale, 3.25f) << c.file;
  }
}

// Cut at every length short of the whole, a real file is refused through the
// load path too: one line with the name, and nothing of it left in the store.
TEST_F(UserMeshTest, EveryCutOfASampleIsRefused) {
  NEED_SAMPLE_FILES();
  for (const char* name : {"plane.3ds", "icosphere.3ds", "gun.3ds"}) {
    std::ifstream in(kSamples / name, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(bytes.size(), 400u) << name;
    for (size_t size = 0; size < bytes.size(); ++size) {
      // A block of exactly the cut's size, so a read past it is caught by the sanitizer build.
      std::unique_ptr<uint8_t[]> block(new uint8_t[size + (size == 0)]);
      std::copy(bytes.begin(), bytes.begin() + long(size), block.get());
      LoadEmbeddedMesh(scene_->mesh);
      scene_->view.scale = 10.0f;
      char text[kLoadErrorSize];
      ASSERT_FALSE(LoadMeshBytes(name, block.get(), size, *scene_, text, sizeof text)) << name << " cut at " << size;
      const std::string line = text;
      ASSERT_EQ(line.rfind(std::string(name) + ": ", 0), 0u) << line;
      ASSERT_GT(line.size(), std::strlen(name) + 2) << line;
      ASSERT_EQ(scene_->mesh.vertexCount, 0) << name << " cut at " << size;
      ASSERT_EQ(scene_->mesh.faceCount, 0) << name << " cut at " << size;
      ASSERT_EQ(scene_->view.scale, 10.0f) << name << " cut at " << size;
    }
    char text[kLoadErrorSize];
    EXPECT_TRUE(LoadMeshBytes(name, bytes.data(), bytes.size(), *scene_, text, sizeof text)) << text;
  }
}

TEST_F(UserMeshTest, MessageKeepsTheProblemWhateverThePath) {
  const std::string folder(200, 'd');  // each part under the system's 255-byte name limit
  const std::string longName = folder + "/" + folder + "/" + folder + "/" + std::string(200, 'n') + ".3ds";
  const struct {
    std::string path;
    size_t bufferSize;
  } cases[] = {
      {(dir_ / longName).string(), kLoadErrorSize},
      {(dir_ / "two\nlines\r.3ds").string(), kLoadErrorSize},
      {(dir_ / "small buffer.3ds").string(), 60},
  };
  for (const auto& c : cases) {
    std::vector<char> text(c.bufferSize, 'x');
    EXPECT_FALSE(LoadMeshFile(c.path.c_str(), *scene_, text.data(), text.size()));
    const std::string line(text.data());
    EXPECT_LT(line.size(), c.bufferSize);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    const std::string tail = ".3ds: cannot open the file (No such file or directory)";
    ASSERT_GE(line.size(), tail.size()) << line;
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
    if (c.path.size() + 2 + tail.size() > c.bufferSize) {
      EXPECT_EQ(line.rfind("...", 0), 0u) << line;
    }
  }
  char text[kLoadErrorSize];
  LoadMeshFile(cases[1].path.c_str(), *scene_, text, sizeof text);
  EXPECT_NE(std::string(text).find("two\\nlines\\r.3ds: "), std::string::npos) << text;
  // A shortened path keeps whole escapes: 80 bytes leave room for five.
  const std::string escapes = (dir_ / (std::string(40, '\x1b') + ".3ds")).string();
  char shortText[80];
  LoadMeshFile(escapes.c_str(), *scene_, shortText, sizeof shortText);
  EXPECT_EQ(std::string(shortText),
            "...\\x1b\\x1b\\x1b\\x1b\\x1b.3ds: cannot open the file (No such file or directory)");
}

}  // namespace
