// A user's model whatever its size, units and orientation: the store at and
// past its limits, the same frames in any power-of-two units, sound normals
// and a framed picture at the ends of the float range, and the file's z axis
// up the screen at frame 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "render/frame.h"
#include "render_runs.h"
#include "sample_files.h"
#include "model/mesh_reader.h"
#include "model/user_mesh.h"
#include "tools/lib/model_3ds.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSamples = sample_files::kFolder;

// Loads the bytes as the programs load a file; "" or the refusal line.
std::string Load(const std::vector<uint8_t>& bytes, Scene& scene) {
  char error[kLoadErrorSize];
  return LoadMeshBytes("m.3ds", bytes.data(), bytes.size(), scene, error, sizeof error) ? "" : error;
}

std::unique_ptr<Scene> LoadPrepared(const std::vector<uint8_t>& bytes) {
  auto scene = std::make_unique<Scene>();
  const std::string error = Load(bytes, *scene);
  EXPECT_EQ(error, "");
  PrepareSceneFromMesh(*scene);
  return scene;
}

// Every lit pixel lies within the 405-pixel circle about the window's centre
// (half a pixel for the pixel's own size); returns how many are lit.
size_t ExpectInsideTheCircle(const Scene& scene, const std::string& what) {
  size_t lit = 0;
  for (int row = 0; row < kScreenHeight; ++row) {
    for (int column = 0; column < kScreenWidth; ++column) {
      if (scene.depthBuffer.cells[row * kScreenWidth + column] == kDepthReset) continue;
      ++lit;
      const double dx = column + 0.5 - 400, dy = row + 0.5 - 225;
      EXPECT_LE(std::sqrt(dx * dx + dy * dy), 202.5 + 1.5) << what << ": row " << row << ", column " << column;
      if (std::sqrt(dx * dx + dy * dy) > 204) return lit;
    }
  }
  return lit;
}

TEST(ModelLimitsTest, UserFilesUpToTheLimitsLoadAndOnePastIsRefusedNamingIt) {
  const uint32_t kV = kMaxUserVertices, kF = kMaxUserFaces;
  auto scene = std::make_unique<Scene>();
  // At both limits: 16 objects joined, so the last ones' faces name vertices
  // far past 65,535.
  ASSERT_EQ(Load(MakeSizedModel3ds(kV, kF), *scene), "");
  const MeshStore& mesh = scene->mesh;
  EXPECT_EQ(mesh.vertexCount, kV);
  EXPECT_EQ(mesh.faceCount, kF);
  EXPECT_EQ(mesh.vertexCapacity, kV);
  EXPECT_EQ(mesh.faceCapacity, kF);
  const uint32_t lastBase = kV - kV / 16;  // 16 objects of 62,500 vertices
  EXPECT_EQ(mesh.faces[kF - 1].a, lastBase + (kF / 16 - 1));
  EXPECT_EQ(mesh.faces[kF - 1].c, lastBase + 1);
  EXPECT_EQ(mesh.faces[kF].a, kFaceTerminatorIndex);
  // The whole road once: the start-up's mesh steps and a frame.
  PrepareSceneFromMesh(*scene);
  for (uint32_t i = 0; i < kV; i += 9973) ASSERT_TRUE(std::isfinite(mesh.vertexNormals[i].x)) << i;
  scene->view.renderMode = 3;
  RenderFrame(*scene);
  EXPECT_GT(ExpectInsideTheCircle(*scene, "at the limits"), 100u);

  const struct {
    uint32_t vertices, faces;
    const char* refusal;
  } over[] = {
      {kV + 1, 100, "m.3ds: mesh has more than 1000000 vertices (1000001 with chunk 0x4110 at offset "},
      {48, kF + 1, "m.3ds: mesh has more than 1000000 faces (1000001 with chunk 0x4120 at offset "},
  };
  for (const auto& c : over) {
    const std::string error = Load(MakeSizedModel3ds(c.vertices, c.faces), *scene);
    EXPECT_EQ(error.rfind(c.refusal, 0), 0u) << error;
    EXPECT_EQ(mesh.vertexCount, 0u);
    EXPECT_EQ(mesh.faceCount, 0u);
    EXPECT_EQ(mesh.vertices, mesh.fixed.vertices) << "a refused file keeps no block";
  }
  // Any file gets a block of its own, sized to it; the knot goes back to the
  // fixed arrays.
  ASSERT_EQ(Load(MakeSizedModel3ds(30, 20), *scene), "");
  EXPECT_NE(mesh.faces, mesh.fixed.faces);
  EXPECT_EQ(mesh.vertexCapacity, 30u);
  EXPECT_EQ(mesh.faceCapacity, 20u);
  LoadEmbeddedMesh(scene->mesh);
  EXPECT_EQ(mesh.faces, mesh.fixed.faces);
  EXPECT_EQ(mesh.faceCapacity, kMaxFaces);
}

// Lower limits reach the same checks with small files: exactly at a limit is
// read, one past is refused.
TEST(ModelLimitsTest, TheLimitsAreInclusive) {
  auto scene = std::make_unique<Scene>();
  const MeshLimits limits = {300, 200};
  const struct {
    uint32_t vertices, faces;
    bool loads;
  } cases[] = {{300, 200, true}, {301, 200, false}, {300, 201, false}, {3, 1, true}};
  for (const auto& c : cases) {
    const std::vector<uint8_t> bytes = MakeSizedModel3ds(c.vertices, c.faces);
    char error[kLoadErrorSize];
    EXPECT_EQ(LoadMeshBytesWithin("m.3ds", bytes.data(), bytes.size(), limits, *scene, error, sizeof error), c.loads)
        << c.vertices << " " << c.faces << ": " << error;
    EXPECT_EQ(scene->mesh.faceCount, c.loads ? c.faces : 0u);
  }
}

// A mesh with vertices but no face list is read and then dropped: the store
// needs room for it while the file is read, not after.
TEST(ModelLimitsTest, AMeshWithoutFacesIsReadAndDropped) {
  ChunkWriter out;
  const size_t main = out.Open(0x4D4D);
  const size_t editor = out.Open(0x3D3D);
  const size_t object = out.Open(0x4000);
  out.Name("points");
  const size_t mesh = out.Open(0x4100);
  const size_t list = out.Open(0x4110);
  out.U16(4);
  for (int i = 0; i < 12; ++i) out.F32(float(i));
  for (size_t at : {list, mesh, object}) out.Close(at);
  WriteMeshObject(out, "triangle", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2}});
  out.Close(editor);
  out.Close(main);
  auto scene = std::make_unique<Scene>();
  ASSERT_EQ(Load(out.bytes, *scene), "");
  EXPECT_EQ(scene->mesh.vertexCount, 3u);
  EXPECT_EQ(scene->mesh.faceCount, 1u);
  EXPECT_EQ(scene->mesh.faces[0].c, 2u);
}

// A sample copied with every coordinate times 2^k.
std::vector<uint8_t> ScaledSample(const char* name, int exponent) {
  std::vector<uint8_t> bytes = ReadBytes(kSamples / name);
  EXPECT_TRUE(ScaleModel3ds(bytes, exponent)) << name << " at 2^" << exponent;
  return bytes;
}

bool SameBuffers(const Scene& a, const Scene& b) {
  return std::memcmp(a.colorBuffer.pixels, b.colorBuffer.pixels, sizeof a.colorBuffer) == 0 &&
         std::memcmp(a.depthBuffer.cells, b.depthBuffer.cells, sizeof a.depthBuffer) == 0;
}

void DrawFrame(Scene& scene, int mode, uint32_t frame) {
  scene.view.renderMode = static_cast<uint8_t>(mode);
  scene.frameCounter = frame;
  RenderFrame(scene);
}

// The units do not matter: in any power of two from 2^-100 to 2^100 the
// frames are the same bits, colour and depth, in every mode.
TEST(ModelUnitsTest, PowerOfTwoUnitsGiveTheSameFrames) {
  NEED_SAMPLE_FILES();
  // (skull.3ds has coordinates that 2^-100 would take below the normal floats.)
  for (const char* name : {"p47d.3ds", "house.3ds"}) {
    const auto reference = LoadPrepared(ScaledSample(name, 0));
    for (int exponent : {-100, -20, 20, 100}) {
      const auto scaled = LoadPrepared(ScaledSample(name, exponent));
      EXPECT_EQ(scaled->view.scale, reference->view.scale) << name << " at 2^" << exponent;
      for (int mode = 0; mode < 8; ++mode) {
        const uint32_t frame = static_cast<uint32_t>(37 * mode + 11) & 255;
        DrawFrame(*reference, mode, frame);
        DrawFrame(*scaled, mode, frame);
        EXPECT_TRUE(SameBuffers(*reference, *scaled)) << name << " at 2^" << exponent << ", mode " << mode;
      }
    }
  }
}

// The models the old framing could not show: a face normal is finite, and
// zero only for a face without area; each is drawn, inside the circle.
TEST(ModelUnitsTest, ExtremeCoordinatesGiveSoundNormalsInsideTheCircle) {
  const float huge = std::numeric_limits<float>::max();
  const float tiny = std::numeric_limits<float>::denorm_min();
  const float small = std::numeric_limits<float>::min();  // smallest normal
  const struct {
    const char* what;
    std::vector<ModelVertex> vertices;
    std::vector<ModelFace> faces;
  } cases[] = {
      {"the float range's ends",
       {{-huge, -huge, -huge}, {huge, -huge, huge}, {huge, huge, -huge}, {-huge, huge, huge}},
       {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}}},
      {"subnormals",
       {{0, 0, 0}, {4 * tiny, 0, 0}, {0, 0, 3 * tiny}, {0, 5 * tiny, tiny}},
       {{0, 1, 2}, {0, 2, 3}, {1, 3, 2}}},
      {"one tiny triangle", {{small, 2 * small, 0}, {3 * small, small, 0}, {small, 0, small}}, {{0, 1, 2}}},
      {"far from the origin",
       {{huge, huge, 0}, {huge, huge * 0.9999f, 0}, {huge * 0.9999f, huge, huge * 1e-4f}},
       {{0, 1, 2}}},
      {"a flat face beside a sound one", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1e-30f, 1}}, {{0, 1, 2}, {0, 1, 3}}},
  };
  for (const auto& c : cases) {
    const auto scene = LoadPrepared(OneObjectModel3ds("x", c.vertices, c.faces));
    const MeshStore& mesh = scene->mesh;
    ASSERT_EQ(mesh.faceCount, c.faces.size()) << c.what;
    for (uint32_t j = 0; j < mesh.faceCount; ++j) {
      const Vector3 n = mesh.faceNormals[j];
      const double length = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
      const bool flat = std::string(c.what).find("flat") != std::string::npos && j == 0;
      EXPECT_NEAR(length, flat ? 0.0 : 1.0, 1e-6) << c.what << ", face " << j;
    }
    for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
      const Vector3 n = mesh.vertexNormals[i];
      EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z)) << c.what << ", vertex " << i;
    }
    size_t lit = 0;
    for (int mode = 0; mode < 8; ++mode) {
      for (uint32_t frame : {0u, 50u, 190u}) {
        DrawFrame(*scene, mode, frame);
        lit += ExpectInsideTheCircle(*scene, c.what);
      }
    }
    EXPECT_GT(lit, 100u) << c.what;
  }
}

// At frame 0 the file's x axis points right, its z axis up the screen and its
// y axis away from the viewer; a face towards the viewer faces the viewer.
TEST(ModelOrientationTest, TheFilesZAxisIsUpAndItsYAxisIntoTheScreen) {
  // A marker triangle out along each of +x, +y and +z, each facing -y (the
  // viewer), and the origin's corner to fix the centre.
  const std::vector<ModelVertex> vertices = {
      {0, 0, 0}, {-1, -1, -1},    {1, 1, 1},         // box corners: centre at 0
      {1, 0, 0}, {0.9f, 0, 0.1f}, {0.9f, 0, -0.1f},  // +x
      {0, 1, 0}, {0.1f, 1, 0},    {0, 1, 0.1f},      // +y
      {0, 0, 1}, {0.1f, 0, 0.9f}, {-0.1f, 0, 0.9f},  // +z
  };
  const std::vector<ModelFace> faces = {{3, 4, 5}, {6, 7, 8}, {9, 10, 11}};
  const auto scene = LoadPrepared(OneObjectModel3ds("axes", vertices, faces));
  DrawFrame(*scene, 1, 0);
  const ScreenVertex* p = scene->mesh.projectedVertices;
  const ScreenVertex centre = p[0];
  EXPECT_EQ(centre.x, 400);
  EXPECT_EQ(centre.y, 225);
  EXPECT_EQ(centre.depth, 1000);
  EXPECT_GT(p[3].x, 500);  // +x to the right
  EXPECT_EQ(p[3].y, 225);
  EXPECT_EQ(p[3].depth, 1000);
  EXPECT_EQ(p[6].x, 400);  // +y farther
  EXPECT_EQ(p[6].y, 225);
  EXPECT_GT(p[6].depth, 1100);
  EXPECT_EQ(p[9].x, 400);  // +z up: a smaller row
  EXPECT_LT(p[9].y, 125);
  EXPECT_EQ(p[9].depth, 1000);
  // (B - A) x (C - B) of the +x marker is -y in the file, towards the
  // viewer: after a proper turn the normal points at the viewer (negative
  // depth), a mirror image would turn it away.
  EXPECT_LT(scene->mesh.faceNormals[0].z, -0.99f);
  // The +z marker is drawn above the middle row and the +x one right of the
  // middle column; nothing is drawn in the lower left quarter.
  const auto drawn = [&](int row, int column) {
    return scene->depthBuffer.cells[row * kScreenWidth + column] != kDepthReset;
  };
  EXPECT_TRUE(drawn(p[9].y + 3, 400));
  EXPECT_TRUE(drawn(225, p[3].x - 3));
  for (int row = 226; row < kScreenHeight; ++row)
    for (int column = 0; column < 399; ++column) ASSERT_FALSE(drawn(row, column)) << row << ", " << column;
}

// The samples draw as before, but for the turn to upright: their frames are
// those of the file as read, its vertices turned by hand, then framed as the
// load framed them before (centre of the box, the farthest vertex 202.5
// pixels out, in the file's own units).
TEST(ModelOrientationTest, SamplesDrawAsTheHandTurnedModelFramedInItsOwnUnits) {
  NEED_SAMPLE_FILES();
  for (const char* name : {"skull.3ds", "p47d.3ds", "gun.3ds"}) {
    const std::vector<uint8_t> bytes = ReadBytes(kSamples / name);
    const auto loaded = LoadPrepared(bytes);

    auto turned = std::make_unique<Scene>();
    ASSERT_EQ(ReadMesh3ds(bytes.data(), bytes.size(), turned->mesh).error, MeshReadError::kNone) << name;
    MeshStore& mesh = turned->mesh;
    Vector3 lo = {INFINITY, INFINITY, INFINITY}, hi = {-INFINITY, -INFINITY, -INFINITY};
    for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
      const Vector3 read = mesh.vertices[i];  // the file's (y, z, x)
      const Vector3 v = {read.z, -read.y, read.x};
      mesh.vertices[i] = v;
      lo = {std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z)};
      hi = {std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z)};
    }
    const long double c[3] = {(static_cast<long double>(lo.x) + hi.x) / 2, (static_cast<long double>(lo.y) + hi.y) / 2,
                              (static_cast<long double>(lo.z) + hi.z) / 2};
    long double farthest = 0;
    for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
      Vector3& v = mesh.vertices[i];
      v = {static_cast<float>(v.x - c[0]), static_cast<float>(v.y - c[1]), static_cast<float>(v.z - c[2])};
      const long double x = v.x, y = v.y, z = v.z;
      farthest = std::fmax(farthest, x * x + (y * y + z * z));
    }
    turned->view.scale = static_cast<float>(202.5L / sqrtl(farthest));
    PrepareSceneFromMesh(*turned);
    for (int mode = 0; mode < 8; ++mode) {
      const uint32_t frame = static_cast<uint32_t>(29 * mode + 3);
      DrawFrame(*loaded, mode, frame);
      DrawFrame(*turned, mode, frame);
      EXPECT_TRUE(SameBuffers(*loaded, *turned)) << name << ", mode " << mode;
    }
  }
}

}  // namespace
