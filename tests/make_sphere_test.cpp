// make-sphere: the files it writes are read whole, in objects within the
// 16-bit lists, with every vertex on the sphere of radius 20.25 and faces
// that face outwards; and its command line refuses what it does not know.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "render_runs.h"
#include "model/mesh_reader.h"
#include "model/mesh_store.h"

namespace {

const std::string kMakeSphere = ProgramCommand("make-sphere");

int RunQuietly(const std::string& arguments) {
  const std::string command = kMakeSphere + " " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct SphereCase {
  const char* arguments;  // after the output file
  uint32_t vertices, faces;
  uint16_t objects;
  uint32_t quads;  // a ring's
};

TEST(MakeSphereTest, WritesSpheresTheReaderTakesWhole) {
  // 250 x 100 fits one object; 200 x 300 needs two (109 bands of 600 faces
  // fill one), the second repeating the row the first ends on; the default
  // is the million faces, in 16 objects.
  const SphereCase cases[] = {
      {"250 100", 251 * 100, 50000, 1, 100},
      {"200 300", (201 + 1) * 300, 120000, 2, 300},
      {"", (1001 + 15) * 500, 1000000, 16, 500},
  };
  const std::filesystem::path dir = FreshScratchDir("orbis_make_sphere_");
  for (const SphereCase& c : cases) {
    SCOPED_TRACE(c.arguments);
    const std::filesystem::path out = dir / "sphere.3ds";
    ASSERT_EQ(RunQuietly(Quote(out.string()) + " " + c.arguments), 0);
    const std::vector<uint8_t> bytes = ReadBytes(out);
    const MeshReadResult measured = MeasureMesh3ds(bytes.data(), bytes.size(), {kMaxUserVertices, kMaxUserFaces});
    ASSERT_EQ(measured.error, MeshReadError::kNone);
    EXPECT_EQ(measured.vertexCount, c.vertices);
    EXPECT_EQ(measured.faceCount, c.faces);
    EXPECT_EQ(measured.objectsRead, c.objects);

    auto mesh = std::make_unique<MeshStore>();
    ASSERT_TRUE(SizeMeshStore(*mesh, measured.vertexRoom, measured.faceCount));
    ASSERT_EQ(ReadMesh3ds(bytes.data(), bytes.size(), *mesh).error, MeshReadError::kNone);
    double nearest = 1e9, farthest = 0;
    for (uint32_t i = 0; i < mesh->vertexCount; ++i) {
      const Vector3& v = mesh->vertices[i];
      const double r = std::sqrt(double{v.x} * v.x + double{v.y} * v.y + double{v.z} * v.z);
      nearest = std::min(nearest, r);
      farthest = std::max(farthest, r);
    }
    EXPECT_NEAR(nearest, 20.25, 1e-4);
    EXPECT_NEAR(farthest, 20.25, 1e-4);
    // (B - A) x (C - B) points away from the centre, or the face has no area (at the poles).
    uint32_t inward = 0, flat = 0;
    for (uint32_t f = 0; f < mesh->faceCount; ++f) {
      const Face& face = mesh->faces[f];
      const Vector3 &a = mesh->vertices[face.a], &b = mesh->vertices[face.b], &p = mesh->vertices[face.c];
      const double e1[3] = {double{b.x} - a.x, double{b.y} - a.y, double{b.z} - a.z};
      const double e2[3] = {double{p.x} - b.x, double{p.y} - b.y, double{p.z} - b.z};
      const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
      const double outward = n[0] * (a.x + b.x + p.x) + n[1] * (a.y + b.y + p.y) + n[2] * (a.z + b.z + p.z);
      if (n[0] == 0 && n[1] == 0 && n[2] == 0) {
        ++flat;
      } else if (outward <= 0) {
        ++inward;
      }
    }
    EXPECT_EQ(inward, 0u);
    EXPECT_EQ(flat, 2 * c.quads);  // one face of each quad at either pole
  }
  std::filesystem::remove_all(dir);
}

TEST(MakeSphereTest, RefusesWhatItCannotMake) {
  const std::filesystem::path dir = FreshScratchDir("orbis_make_sphere_bad_");
  const std::string out = Quote((dir / "sphere.3ds").string());
  EXPECT_EQ(RunQuietly("--help"), 0);
  for (const std::string& arguments :
       {out + " --rings 10", "--quads 5 " + out, out + " 10", out + " 1 100", out + " 10 2", out + " 10 x",
        out + " 10 32768", out + " 1001 500", out + " 10 10 10"})
    EXPECT_EQ(RunQuietly(arguments), 2) << arguments;
  EXPECT_FALSE(std::filesystem::exists(dir / "sphere.3ds"));
  std::filesystem::remove_all(dir);
}

}  // namespace
