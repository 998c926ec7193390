// The embedded knot file itself, read byte by byte without the mesh reader:
// its chunk tree, the contents of every chunk, and the tube's geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "assets/embedded_mesh.h"

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kDegree = kPi / 180.0L;
constexpr long double kAxisX = -3.846154L;
constexpr long double kAxisY = -2.071006L;
constexpr int kVertexCount = 1573;
constexpr int kFaceCount = 2880;

uint16_t U16(size_t at) { return static_cast<uint16_t>(kTorusKnot3ds[at] | kTorusKnot3ds[at + 1] << 8); }
uint32_t U32(size_t at) { return U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16; }
float F32(size_t at) {
  const uint32_t bits = U32(at);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

struct Chunk {
  uint16_t id;
  size_t offset;
  uint32_t length;
  int depth;
};

// Bytes of a container's own data before its nested chunks.
size_t OwnData(uint16_t id, size_t offset) {
  switch (id) {
    case 0x4D4D:
    case 0x3D3D:
    case 0x4100:
    case 0xB000:
    case 0xB002: return 0;
    case 0x4000: return std::strlen(reinterpret_cast<const char*>(kTorusKnot3ds + offset + 6)) + 1;
    case 0x4120: return 2 + 8 * size_t{U16(offset + 6)};
    default: return SIZE_MAX;  // a leaf
  }
}

// Lists the tree in file order and checks that every container's children
// fill it exactly.
void ListChunks(size_t offset, size_t end, int depth, std::vector<Chunk>& out) {
  while (offset < end) {
    ASSERT_LE(offset + 6, end);
    const Chunk c{U16(offset), offset, U32(offset + 2), depth};
    ASSERT_GE(c.length, 6u);
    ASSERT_LE(offset + c.length, end) << std::hex << c.id;
    out.push_back(c);
    const size_t own = OwnData(c.id, offset);
    if (own != SIZE_MAX) {
      ASSERT_LE(6 + own, c.length) << std::hex << c.id;
      ListChunks(offset + 6 + own, offset + c.length, depth + 1, out);
    }
    offset += c.length;
  }
}

std::vector<Chunk> KnotChunks() {
  std::vector<Chunk> chunks;
  ListChunks(0, kTorusKnot3dsSize, 0, chunks);
  return chunks;
}

const Chunk* FindChunk(const std::vector<Chunk>& chunks, uint16_t id) {
  for (const Chunk& c : chunks)
    if (c.id == id) return &c;
  return nullptr;
}

struct Point {
  long double x, y, z;
};
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point operator*(Point a, long double s) { return {a.x * s, a.y * s, a.z * s}; }
long double Dot(Point a, Point b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point Cross(Point a, Point b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
long double Length(Point a) { return sqrtl(Dot(a, a)); }

// The file's vertices, in file coordinates.
std::vector<Point> KnotVertices() {
  std::vector<Point> v;
  const size_t first = 65 + 8;
  for (int i = 0; i < kVertexCount; ++i) {
    const size_t at = first + 12 * size_t(i);
    v.push_back({F32(at), F32(at + 4), F32(at + 8)});
  }
  return v;
}

Point RingCentre(const std::vector<Point>& v, int ring) {
  Point sum{0, 0, 0};
  for (int s = 0; s < 12; ++s) sum = sum + v[13 * ring + s];
  return sum * (1.0L / 12);
}

// Where the centre of ring t should be: two turns of azimuth while distance
// and height go three times round their ellipse.
Point ExpectedCentre(long double t) {
  const long double theta = 9.0L * t * kDegree;
  const long double phi = 6.0L * t * kDegree;
  const long double psi = theta - 2 * atan2l(0.24041L * cosl(theta), 1 - 0.24041L * sinl(theta));
  const long double distance = 58.2755L + 26.4888L * sinl(psi);
  return {kAxisX + distance * cosl(phi), kAxisY + distance * sinl(phi), 51.9074L * cosl(psi)};
}

TEST(KnotAssetTest, ChunkTreeHasTheListedLengths) {
  const std::vector<Chunk> chunks = KnotChunks();
  ASSERT_EQ(kTorusKnot3dsSize, 53801u);
  const Chunk expected[] = {
      {0x4D4D, 0, 53801, 0},  {0x0002, 6, 10, 1},        {0x3D3D, 16, 53561, 1},    {0x3D3E, 22, 10, 2},
      {0x0100, 32, 10, 2},    {0x4000, 42, 53535, 2},    {0x4100, 59, 53518, 3},    {0x4110, 65, 18884, 4},
      {0x4160, 18949, 54, 4}, {0x4120, 19003, 34574, 4}, {0x4150, 42051, 11526, 5}, {0xB000, 53577, 224, 1},
  };
  size_t i = 0;
  for (const Chunk& c : chunks) {
    if (c.offset >= 53577 + 6) continue;  // the keyframer's own sub-chunks are checked below
    ASSERT_LT(i, std::size(expected));
    EXPECT_EQ(c.id, expected[i].id) << "chunk " << i;
    EXPECT_EQ(c.offset, expected[i].offset) << "chunk " << i;
    EXPECT_EQ(c.length, expected[i].length) << "chunk " << i;
    EXPECT_EQ(c.depth, expected[i].depth) << "chunk " << i;
    ++i;
  }
  EXPECT_EQ(i, std::size(expected));
}

TEST(KnotAssetTest, SmallChunksHoldTheirValues) {
  EXPECT_EQ(U32(6 + 6), 3u);     // file version
  EXPECT_EQ(U32(22 + 6), 3u);    // mesh version
  EXPECT_EQ(F32(32 + 6), 1.0f);  // master scale
  EXPECT_EQ(std::memcmp(kTorusKnot3ds + 48, "Torus Knot", 11), 0);
  EXPECT_EQ(U16(65 + 6), kVertexCount);
  EXPECT_EQ(U16(19003 + 6), kFaceCount);

  const float axes[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, -3.846154f, -2.071006f, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(F32(18949 + 6 + 4 * size_t(i)), axes[i]) << i;
  for (int i = 0; i < kFaceCount; ++i) ASSERT_EQ(U32(42051 + 6 + 4 * size_t(i)), 1u) << "smoothing of face " << i;
}

TEST(KnotAssetTest, KeyframerNamesTheKnotAtItsOrigin) {
  const std::vector<Chunk> chunks = KnotChunks();
  const Chunk* segment = FindChunk(chunks, 0xB008);
  const Chunk* current = FindChunk(chunks, 0xB009);
  const Chunk* node = FindChunk(chunks, 0xB010);
  const Chunk* position = FindChunk(chunks, 0xB020);
  const Chunk* scale = FindChunk(chunks, 0xB022);
  ASSERT_TRUE(segment && current && node && position && scale);
  for (const Chunk* c : {segment, current, node, position, scale}) EXPECT_GT(c->offset, 53577u);
  EXPECT_EQ(U32(segment->offset + 6), 0u);
  EXPECT_EQ(U32(segment->offset + 10), 100u);
  EXPECT_EQ(U32(current->offset + 6), 0u);
  EXPECT_EQ(std::memcmp(kTorusKnot3ds + node->offset + 6, "Torus Knot", 11), 0);
  // Tracks: flags, two reserved words, key count 1, then frame 0, no spline
  // flags and the key's value.
  for (const Chunk* track : {position, scale}) {
    EXPECT_EQ(U32(track->offset + 16), 1u);
    EXPECT_EQ(U32(track->offset + 20), 0u);
  }
  EXPECT_EQ(F32(position->offset + 26), -3.846154f);
  EXPECT_EQ(F32(position->offset + 30), -2.071006f);
  EXPECT_EQ(F32(position->offset + 34), 0.0f);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(F32(scale->offset + 26 + 4 * size_t(i)), 1.0f);
}

struct FaceRecord {
  int a, b, c, flags;
};

FaceRecord FaceAt(int face) {
  const size_t at = 19003 + 8 + 8 * size_t(face);
  return {U16(at), U16(at + 2), U16(at + 4), U16(at + 6)};
}

TEST(KnotAssetTest, FacesAtTheSeamsJoinTheRightRings) {
  // Worked out by hand: the first and last side of the first segment, and
  // the last segment, which joins ring 119 (vertices 1547..1558) to ring 0.
  struct Case {
    int face;
    FaceRecord record;
  };
  const Case cases[] = {
      {0, {0, 13, 14, 6}},     {1, {0, 14, 1, 3}},       {22, {11, 24, 13, 6}},      {23, {11, 13, 0, 3}},
      {2856, {1547, 0, 1, 6}}, {2878, {1558, 11, 0, 6}}, {2879, {1558, 0, 1547, 3}},
  };
  for (const Case& c : cases) {
    const FaceRecord f = FaceAt(c.face);
    EXPECT_EQ(f.a, c.record.a) << "face " << c.face;
    EXPECT_EQ(f.b, c.record.b) << "face " << c.face;
    EXPECT_EQ(f.c, c.record.c) << "face " << c.face;
    EXPECT_EQ(f.flags, c.record.flags) << "face " << c.face;
  }
}

// The faces as a surface: every face pair k covers the quad between rings
// k / 12 and the next and sides k % 12 and the next, split along the
// diagonal from its first corner; the tube is closed and
// oriented (each edge once in each direction) and leaves the repeated
// vertices unused; and each face's edge bits (4: a-b, 2: b-c, 1: c-a) mark
// the edges along a ring or along the tube, never the quad's diagonal.
TEST(KnotAssetTest, FacesTileTheTubeAsAClosedOrientedSurface) {
  auto ring = [](int vertex) { return vertex / 13; };
  auto side = [](int vertex) { return vertex % 13; };
  std::vector<int> uses(kVertexCount, 0);
  std::vector<int> directed(size_t{kVertexCount} * kVertexCount, 0);
  for (int k = 0; k < kFaceCount / 2; ++k) {
    const int r = k / 12, s = k % 12;
    const int corners[4] = {13 * r + s, 13 * r + (s + 1) % 12, 13 * ((r + 1) % 120) + s,
                            13 * ((r + 1) % 120) + (s + 1) % 12};
    std::vector<int> covered;
    for (int face : {2 * k, 2 * k + 1}) {
      const FaceRecord f = FaceAt(face);
      const int v[3] = {f.a, f.b, f.c};
      ASSERT_EQ(f.flags & ~7, 0) << "face " << face;
      // Both start at the quad's first corner and share the diagonal to the
      // opposite one; the first takes the corner down the tube, the second
      // the one round the ring.
      EXPECT_EQ(f.a, corners[0]) << "face " << face;
      EXPECT_TRUE(f.b == corners[3] || f.c == corners[3]) << "face " << face;
      const int other = face == 2 * k ? corners[2] : corners[1];
      EXPECT_TRUE(f.b == other || f.c == other) << "face " << face;
      for (int e = 0; e < 3; ++e) {
        const int from = v[e], to = v[(e + 1) % 3];
        ASSERT_LT(from, kVertexCount) << "face " << face;
        ASSERT_LT(ring(from), 120) << "face " << face;
        ASSERT_LT(side(from), 12) << "face " << face;
        ASSERT_NE(std::find(std::begin(corners), std::end(corners), from), std::end(corners)) << "face " << face;
        ++uses[from];
        ++directed[size_t(from) * kVertexCount + to];
        covered.push_back(from);
        const bool diagonal = ring(from) != ring(to) && side(from) != side(to);
        const bool marked = (f.flags >> (2 - e) & 1) != 0;
        EXPECT_NE(diagonal, marked) << "face " << face << " edge " << e;
      }
    }
    for (int corner : corners)
      EXPECT_NE(std::find(covered.begin(), covered.end(), corner), covered.end()) << "quad " << k;
  }
  for (int v = 0; v < kVertexCount; ++v) {
    const bool repeated = side(v) == 12 || ring(v) == 120;
    EXPECT_EQ(uses[v], repeated ? 0 : 6) << "vertex " << v;
    for (int w = 0; w < kVertexCount; ++w) {
      const int there = directed[size_t(v) * kVertexCount + w];
      if (there == 0) continue;
      ASSERT_EQ(there, 1) << v << " -> " << w;
      ASSERT_EQ(directed[size_t(w) * kVertexCount + v], 1) << w << " -> " << v;
    }
  }
}

TEST(KnotAssetTest, VertexZeroAndTheExtents) {
  const std::vector<Point> v = KnotVertices();
  EXPECT_LE(fabsl(v[0].x - 56.25902L), 0.001L);
  EXPECT_LE(fabsl(v[0].y + 2.08192L), 0.001L);
  EXPECT_LE(fabsl(v[0].z - 32.36514L), 0.001L);

  Point lo = v[0], hi = v[0];
  for (const Point& p : v) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  EXPECT_LE(fabsl(lo.x + 108.226L), 0.001L);
  EXPECT_LE(fabsl(hi.x - 74.250L), 0.001L);
  EXPECT_LE(fabsl(lo.y + 99.048L), 0.001L);
  EXPECT_LE(fabsl(hi.y - 94.905L), 0.001L);
  EXPECT_LE(fabsl(lo.z + 71.113L), 0.001L);
  EXPECT_LE(fabsl(hi.z - 71.114L), 0.001L);
}

TEST(KnotAssetTest, RingCentresFollowTheKnot) {
  const std::vector<Point> v = KnotVertices();
  struct Row {
    int ring;
    long double distance, height;
  };
  const Row rows[] = {{0, 46.235L, 46.235L},   {5, 68.134L, 48.178L},   {10, 84.764L, 0}, {15, 68.134L, -48.178L},
                      {20, 46.235L, -46.235L}, {25, 34.989L, -24.741L}, {30, 31.787L, 0}, {35, 34.989L, 24.741L}};
  for (const Row& row : rows) {
    for (int repeat = 0; repeat < 3; ++repeat) {  // the pattern comes back every 40 rings
      const int ring = row.ring + 40 * repeat;
      const Point c = RingCentre(v, ring);
      EXPECT_LE(fabsl(hypotl(c.x - kAxisX, c.y - kAxisY) - row.distance), 0.001L) << "ring " << ring;
      EXPECT_LE(fabsl(c.z - row.height), 0.001L) << "ring " << ring;
    }
  }
  for (int r = 0; r < 121; ++r) {
    const Point c = RingCentre(v, r), want = ExpectedCentre(r);
    ASSERT_LT(Length(c - want), 0.001L) << "ring " << r;
  }
}

TEST(KnotAssetTest, RingsAreTwelveSidedCirclesSquareToTheCurve) {
  const std::vector<Point> v = KnotVertices();
  const long double radius = 19.615L;
  const long double side = 2 * radius * sinl(15 * kDegree);
  for (int r = 0; r < 121; ++r) {
    const Point c = RingCentre(v, r);
    const long double h = 1e-6L;
    const Point t = (ExpectedCentre(r + h) - ExpectedCentre(r - h)) * (1 / (2 * h));
    for (int s = 0; s < 12; ++s) {
      const Point d = v[13 * r + s] - c;
      ASSERT_LE(fabsl(Length(d) - radius), 0.001L) << "ring " << r << " vertex " << s;
      ASSERT_LE(fabsl(Length(v[13 * r + (s + 1) % 12] - v[13 * r + s]) - side), 0.001L)
          << "ring " << r << " vertex " << s;
      // Square to the chord over a ten-thousandth of the knot, which leans
      // from the exact tangent by up to 0.001 where the curve bends most.
      ASSERT_LT(fabsl(Dot(d, t)) / (Length(d) * Length(t)), 0.002L) << "ring " << r << " vertex " << s;
    }
    const Point closing = v[13 * r + 12] - v[13 * r];
    ASSERT_LT(Length(closing), 0.00002L) << "ring " << r;
  }
  for (int s = 0; s < 13; ++s) EXPECT_LT(Length(v[13 * 120 + s] - v[s]), 0.001L) << "vertex " << s;
}

// (B - A) x (C - B) of every face points away from the tube's centre line,
// here the segment between the two ring centres the face spans.
TEST(KnotAssetTest, EveryFaceFacesOutOfTheTube) {
  const std::vector<Point> v = KnotVertices();
  long double worst = 1;
  for (int f = 0; f < kFaceCount; ++f) {
    const size_t at = 19003 + 8 + 8 * size_t(f);
    const Point a = v[U16(at)], b = v[U16(at + 2)], c = v[U16(at + 4)];
    const int ring = f / 24;
    const Point c0 = RingCentre(v, ring), c1 = RingCentre(v, ring + 1);
    const Point centroid = (a + b + c) * (1.0L / 3);
    const Point axis = c1 - c0;
    const Point onLine = c0 + axis * (Dot(centroid - c0, axis) / Dot(axis, axis));
    const Point n = Cross(b - a, c - b);
    const Point out = centroid - onLine;
    worst = std::min(worst, Dot(n, out) / (Length(n) * Length(out)));
  }
  // The faces lean a little where the tube bends; a wrong winding gives -1.
  EXPECT_GT(worst, 0.9L);
}

}  // namespace
