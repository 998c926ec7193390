#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "model/mesh_prep.h"
#include "model/mesh_reader.h"
#include "base/numeric.h"
#include "scene/vector_ops.h"

namespace {

std::unique_ptr<MeshStore> MakeMesh(const std::vector<Vector3>& vertices, const std::vector<Face>& faces) {
  auto mesh = std::make_unique<MeshStore>();
  mesh->vertexCount = static_cast<uint16_t>(vertices.size());
  mesh->faceCount = static_cast<uint16_t>(faces.size());
  for (size_t i = 0; i < vertices.size(); ++i) mesh->vertices[i] = vertices[i];
  for (size_t j = 0; j < faces.size(); ++j) mesh->faces[j] = faces[j];
  mesh->faces[faces.size()] = {kFaceTerminatorIndex, kFaceTerminatorIndex, 0};
  return mesh;
}

bool SameBits(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof(Vector3)) == 0; }

Vector3 Normalized(Vector3 v) {
  NormalizeVector(v);
  return v;
}

// The vertex normals as first described: for every vertex, every face in
// order, summing in float; a face counts once however many corners name it.
std::vector<Vector3> LiteralVertexNormals(const MeshStore& mesh) {
  std::vector<Vector3> normals(mesh.vertexCount);
  for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
    Vector3 s = {0.0f, 0.0f, 0.0f};
    int k = 0;
    for (uint32_t j = 0; j < mesh.faceCount; ++j) {
      const Face& f = mesh.faces[j];
      if (f.a != i && f.b != i && f.c != i) continue;
      const Vector3& n = mesh.faceNormals[j];
      s = {StoreFloat(static_cast<Extended>(s.x) + n.x), StoreFloat(static_cast<Extended>(s.y) + n.y),
           StoreFloat(static_cast<Extended>(s.z) + n.z)};
      ++k;
    }
    if (k == 0) {
      normals[i] = {0.0f, 0.0f, 0.0f};
      continue;
    }
    Vector3 mean = {StoreFloat(s.x / static_cast<Extended>(k)), StoreFloat(s.y / static_cast<Extended>(k)),
                    StoreFloat(s.z / static_cast<Extended>(k))};
    NormalizeVector(mean);
    normals[i] = mean;
  }
  return normals;
}

}  // namespace

TEST(FaceNormalsTest, CrossOfFirstEdgeAndSecondEdgeFromB) {
  auto mesh = MakeMesh({{0, 0, 0}, {0, 1, 0}, {4, 1, -3}, {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {1, 0, 0}},
                       {{0, 1, 2}, {3, 4, 5}, {0, 6, 1}, {2, 1, 0}});
  ComputeFaceNormals(*mesh);
  // (B - A) x (C - B) = (0, 1, 0) x (4, 0, -3) = (-3, 0, -4).
  EXPECT_TRUE(SameBits(mesh->faceNormals[0], {-0.6f, 0.0f, -0.8f}));
  // Corners on one line give the zero vector.
  EXPECT_TRUE(SameBits(mesh->faceNormals[1], {0.0f, 0.0f, 0.0f}));
  // (1, 0, 0) x (-1, 1, 0): y is 0 * -1 - 1 * 0 = -0, and the sign is kept.
  EXPECT_TRUE(SameBits(mesh->faceNormals[2], {0.0f, -0.0f, 1.0f}));
  // Reversed winding turns the normal around.
  EXPECT_TRUE(SameBits(mesh->faceNormals[3], {0.6f, 0.0f, 0.8f}));
}

TEST(FaceNormalsTest, StopsAtTheTerminatorNotAtTheCount) {
  auto mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}, {0, 1, 2}});
  const Vector3 untouched = {7.0f, 7.0f, 7.0f};
  std::fill_n(mesh->faceNormals, mesh->faceCapacity, untouched);
  mesh->faces[1] = {kFaceTerminatorIndex, kFaceTerminatorIndex, 2};  // only the first two indices mark the end
  ComputeFaceNormals(*mesh);
  EXPECT_TRUE(SameBits(mesh->faceNormals[0], {0.0f, 0.0f, 1.0f}));
  EXPECT_TRUE(SameBits(mesh->faceNormals[1], untouched));

  // An empty list: the terminator is tested before the first face.
  mesh->faces[0] = {kFaceTerminatorIndex, kFaceTerminatorIndex, 0};
  mesh->faceNormals[0] = untouched;
  ComputeFaceNormals(*mesh);
  EXPECT_TRUE(SameBits(mesh->faceNormals[0], untouched));
}

TEST(VertexNormalsTest, AverageOfUsingFacesNormalisedAgain) {
  // Vertex 0 belongs to all three faces, 2 and 4 to two, 1 and 3 to one
  // each, 5 to none. No normal component is zero, so adding to the zero
  // sum changes no sign.
  auto mesh = MakeMesh({{0, 0, 0}, {1, 0.2f, 0.1f}, {0.3f, 1, -0.2f}, {0.1f, -0.3f, 1}, {0.2f, 1, 1}, {9, 9, 9}},
                       {{0, 1, 2}, {0, 2, 4}, {3, 4, 0}});
  ComputeFaceNormals(*mesh);
  ComputeVertexNormals(*mesh);
  // One face: its normal, divided by 1 and normalised again.
  EXPECT_TRUE(SameBits(mesh->vertexNormals[1], Normalized(mesh->faceNormals[0])));
  EXPECT_TRUE(SameBits(mesh->vertexNormals[3], Normalized(mesh->faceNormals[2])));
  // Two faces: the float sum, halved, normalised.
  const Vector3& n0 = mesh->faceNormals[0];
  const Vector3& n1 = mesh->faceNormals[1];
  const Vector3 half = {StoreFloat(StoreFloat(static_cast<Extended>(n0.x) + n1.x) / 2),
                        StoreFloat(StoreFloat(static_cast<Extended>(n0.y) + n1.y) / 2),
                        StoreFloat(StoreFloat(static_cast<Extended>(n0.z) + n1.z) / 2)};
  EXPECT_TRUE(SameBits(mesh->vertexNormals[2], Normalized(half)));
  const std::vector<Vector3> literal = LiteralVertexNormals(*mesh);
  for (uint32_t i = 0; i < mesh->vertexCount; ++i) EXPECT_TRUE(SameBits(mesh->vertexNormals[i], literal[i])) << i;
  // No face uses vertex 5: the zero vector.
  EXPECT_TRUE(SameBits(mesh->vertexNormals[5], {0.0f, 0.0f, 0.0f}));
}

TEST(VertexNormalsTest, TwoPerpendicularFacesGiveTheDiagonal) {
  // Faces with normals (0, 0, 1) and (1, 0, 0) share the edge 0-1.
  auto mesh = MakeMesh({{0, 0, 0}, {0, 1, 0}, {-1, 1, 0}, {0, 1, -1}}, {{0, 1, 2}, {1, 0, 3}});
  ComputeFaceNormals(*mesh);
  ASSERT_TRUE(SameBits(mesh->faceNormals[0], {0.0f, -0.0f, 1.0f}));
  ASSERT_TRUE(SameBits(mesh->faceNormals[1], {1.0f, 0.0f, 0.0f}));
  ComputeVertexNormals(*mesh);
  EXPECT_TRUE(SameBits(mesh->vertexNormals[0], {0.70710677f, 0.0f, 0.70710677f}));
  EXPECT_TRUE(SameBits(mesh->vertexNormals[1], {0.70710677f, 0.0f, 0.70710677f}));
  // The sum starts at +0, so the face normal's -0 comes out as +0.
  EXPECT_TRUE(SameBits(mesh->vertexNormals[2], {0.0f, 0.0f, 1.0f}));
}

TEST(VertexNormalsTest, RepeatedCornersCountOnceLikeTheLiteralLoop) {
  // Faces naming a vertex twice (degenerate, zero normal) still count once
  // in the average: vertex 0 gets (n + 0) / 2, not (n + 0 + 0) / 3.
  auto mesh = MakeMesh({{0, 0, 0}, {0.3f, 0.1f, 0.7f}, {-0.2f, 0.9f, 0.1f}, {0.5f, 0.5f, -0.4f}},
                       {{0, 1, 2}, {0, 0, 3}, {3, 0, 0}, {0, 3, 0}, {1, 1, 1}, {2, 3, 1}});
  ComputeFaceNormals(*mesh);
  ComputeVertexNormals(*mesh);
  const std::vector<Vector3> literal = LiteralVertexNormals(*mesh);
  for (uint32_t i = 0; i < mesh->vertexCount; ++i) EXPECT_TRUE(SameBits(mesh->vertexNormals[i], literal[i])) << i;
  // Vertex 0: face 0 and three degenerate faces, k = 4.
  const Vector3& n = mesh->faceNormals[0];
  Vector3 expected = {StoreFloat(n.x / Extended(4)), StoreFloat(n.y / Extended(4)), StoreFloat(n.z / Extended(4))};
  NormalizeVector(expected);
  EXPECT_TRUE(SameBits(mesh->vertexNormals[0], expected));
}

TEST(VertexNormalsTest, SinglePassMatchesLiteralOrderOnRandomMeshes) {
  // Small meshes with shared, repeated and unused vertices and many faces per
  // vertex, so that the float sums' order matters.
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int trial = 0; trial < 50; ++trial) {
    const int vertexCount = 4 + static_cast<int>(next() % 40);
    std::vector<Vector3> vertices;
    for (int i = 0; i < vertexCount; ++i) {
      vertices.push_back({static_cast<float>(next() % 2001) / 997.0f - 1.0f,
                          static_cast<float>(next() % 2001) / 991.0f - 1.0f,
                          static_cast<float>(next() % 2001) / 983.0f - 1.0f});
    }
    std::vector<Face> faces;
    const int faceCount = 1 + static_cast<int>(next() % 200);
    for (int j = 0; j < faceCount; ++j) {
      // Corners from the first three quarters, so some vertices stay unused.
      const int used = vertexCount * 3 / 4;
      faces.push_back({static_cast<uint16_t>(next() % used), static_cast<uint16_t>(next() % used),
                       static_cast<uint16_t>(next() % used)});
    }
    auto mesh = MakeMesh(vertices, faces);
    ComputeFaceNormals(*mesh);
    ComputeVertexNormals(*mesh);
    const std::vector<Vector3> literal = LiteralVertexNormals(*mesh);
    for (int i = 0; i < vertexCount; ++i) {
      ASSERT_TRUE(SameBits(mesh->vertexNormals[i], literal[i])) << "trial " << trial << " vertex " << i;
    }
  }
}

TEST(TexCoordsTest, KnownPositions) {
  struct Case {
    Vector3 position;
    int16_t u, v;
  };
  const Case cases[] = {
      {{0, 0, 1}, 256, 256},
      {{1, 0, 0}, 320, 256},
      {{0, 0, -1}, 384, 256},
      {{0, 1, 0}, 256, 320},
      {{0, -1, 0}, 256, 192},
      {{-1, 0, 0}, 192, 256},
      // atan2(-0, z < 0) is -pi: the seam takes the sign of the zero.
      {{-0.0f, 0, -1}, 128, 256},
      // v uses the full length: atan2(1, sqrt(3)) = pi/6 -> 256 + 256/6 = 298.67.
      {{1, 1, 1}, 288, 299},
      // The true atan2(y, r) lies 0.484 units of 2^-65 below its rounding
      // (0x1.40714472653ef578p-2), which makes v exactly 281.5, so 282 by
      // the tie to even. The x87 unit's fpatan gives the value one unit
      // lower, v = 281.49999999999999997: 281.
      {{0x1.e071eap-2f, 0x1.4895acp-3f, 0x1.1b3db2p-13f}, 320, 282},
  };
  std::vector<Vector3> vertices;
  for (const Case& c : cases) vertices.push_back(c.position);
  auto mesh = MakeMesh(vertices, {});
  ComputeSphericalTexCoords(*mesh, ViewSettings{});
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(mesh->texCoords[i].u, cases[i].u) << "case " << i;
    EXPECT_EQ(mesh->texCoords[i].v, cases[i].v) << "case " << i;
  }
}

// The coordinates are those of the extended sums themselves, the shortcut
// far from a tie included: vertices of every scale and sign, and every
// tenth one the vertex above whose v is a tie (scaled by a power of two,
// which keeps its angles), where only the extended sum decides.
TEST(TexCoordsTest, EveryCoordinateIsTheRoundedExtendedSum) {
  const Extended pi = MakeExtended(0xC90FDAA22168C235u, 1);
  uint64_t state = 0x9E3779B97F4A7C15u;
  const auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<uint32_t>(state >> 33);
  };
  std::vector<Vector3> vertices;
  for (uint32_t i = 0; i < kMaxVertices; ++i) {
    const float scale = std::ldexp(1.0f, static_cast<int>(next() % 40) - 20);
    const auto coordinate = [&] { return (static_cast<float>(next() % 20001) / 10000.0f - 1.0f) * scale; };
    Vector3 p{coordinate(), coordinate(), coordinate()};
    if (i % 10 == 0) p = {0x1.e071eap-2f * scale, 0x1.4895acp-3f * scale, 0x1.1b3db2p-13f * scale};
    vertices.push_back(p);
  }
  auto mesh = MakeMesh(vertices, {});
  const ViewSettings view;
  ComputeSphericalTexCoords(*mesh, view);
  const Extended halfWidth = view.mapHalfWidth, halfHeight = view.mapHalfHeight;
  for (size_t i = 0; i < vertices.size(); ++i) {
    const Extended x = vertices[i].x, y = vertices[i].y, z = vertices[i].z;
    const Extended r = SquareRoot(x * x + (y * y + z * z));
    ASSERT_EQ(mesh->texCoords[i].u, RoundToInt16(ArcTangent2(x, z) / (2 * pi) * halfWidth + halfWidth)) << i;
    ASSERT_EQ(mesh->texCoords[i].v, RoundToInt16(ArcTangent2(y, r) / pi * halfHeight + halfHeight)) << i;
  }
}

TEST(EmbeddedMeshPrepTest, NormalsAndTexCoordsOfTheKnot) {
  auto mesh = std::make_unique<MeshStore>();
  LoadEmbeddedMesh(*mesh);
  ASSERT_EQ(mesh->vertexCount, 1573);
  ASSERT_EQ(mesh->faceCount, 2880);
  ComputeFaceNormals(*mesh);
  ComputeVertexNormals(*mesh);
  ComputeSphericalTexCoords(*mesh, ViewSettings{});

  for (uint32_t j = 0; j < mesh->faceCount; ++j) {
    const Vector3& n = mesh->faceNormals[j];
    const double length = std::sqrt(double{n.x} * n.x + double{n.y} * n.y + double{n.z} * n.z);
    ASSERT_NEAR(length, 1.0, 2e-7) << "face " << j << " (the knot has no collinear faces)";
  }

  const std::vector<Vector3> literal = LiteralVertexNormals(*mesh);
  int unused = 0;
  for (uint32_t i = 0; i < mesh->vertexCount; ++i) {
    ASSERT_TRUE(SameBits(mesh->vertexNormals[i], literal[i])) << "vertex " << i;
    const Vector3& n = mesh->vertexNormals[i];
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) {
      ++unused;
      continue;
    }
    const double length = std::sqrt(double{n.x} * n.x + double{n.y} * n.y + double{n.z} * n.z);
    ASSERT_NEAR(length, 1.0, 2e-7) << "vertex " << i;
  }
  EXPECT_EQ(unused, 133);

  for (uint32_t i = 0; i < mesh->vertexCount; ++i) {
    const TexCoord t = mesh->texCoords[i];
    ASSERT_GE(t.u, 128);
    ASSERT_LE(t.u, 384);
    ASSERT_GE(t.v, 192);
    ASSERT_LE(t.v, 320);
  }
}
