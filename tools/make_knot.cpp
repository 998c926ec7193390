// Writes assets/torus_knot.3ds: a 12-sided tube swept along a trefoil knot,
// as a 3DS chunk tree. Run once and commit the result; the program embeds the
// file, so this tool must not depend on it.
//
//   make-knot OUTPUT.3ds
//
// Everything is computed in long double and rounded to float once, where a
// value is stored.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/lib/chunk_writer.h"
#include "base/output_files.h"
#include "app/console.h"

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;
constexpr long double kDegree = kPi / 180.0L;

constexpr int kRings = 121;        // ring 120 closes the tube onto ring 0
constexpr int kRingVertices = 13;  // vertex 12 closes the ring onto vertex 0
constexpr int kSegments = 120;
constexpr int kSides = 12;
constexpr long double kTubeRadius = 19.615L;

// The knot winds about a vertical axis through this point (file coordinates).
constexpr long double kAxisX = -3.846154L;
constexpr long double kAxisY = -2.071006L;

struct Vec {
  long double x, y, z;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, long double s) { return {a.x * s, a.y * s, a.z * s}; }
long double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec Normalize(Vec a) { return a * (1.0L / sqrtl(Dot(a, a))); }

// Centre of ring t (t may be fractional). In cylindrical coordinates about the
// axis: the azimuth makes two turns over the 120 segments while (distance,
// height) runs three times round an ellipse; psi bunches the rings towards the
// inner side of the knot.
Vec RingCentre(long double t) {
  const long double theta = 9.0L * t * kDegree;
  const long double phi = 6.0L * t * kDegree;
  const long double psi = theta - 2.0L * atan2l(0.24041L * cosl(theta), 1.0L - 0.24041L * sinl(theta));
  const long double distance = 58.2755L + 26.4888L * sinl(psi);
  const long double height = 51.9074L * cosl(psi);
  return {kAxisX + distance * cosl(phi), kAxisY + distance * sinl(phi), height};
}

// Unit tangent of the centre line over a short forward step, a ten-thousandth
// of the knot. The rings are square to this chord, not to the exact tangent
// (at most 0.06 degrees apart): the chord puts vertex 0 within 0.0003 of
// (56.25902, -2.08192, 32.36514), where the exact tangent would miss by 0.008.
Vec RingTangent(long double t) {
  const long double step = kSegments / 10000.0L;
  return Normalize(RingCentre(t + step) - RingCentre(t));
}

// A ring's in-plane axes: `out` points away from the knot's centre (the
// object origin, on the axis at height 0), made square to the tangent, and
// `across` = tangent x out. The frame depends only on the ring's own point, so
// ring 120 comes back onto ring 0 with no twist to correct.
struct RingFrame {
  Vec centre, out, across;
};
RingFrame FrameOfRing(int ring) {
  const Vec tangent = RingTangent(ring);
  const Vec centre = RingCentre(ring);
  const Vec radial = centre - Vec{kAxisX, kAxisY, 0.0L};
  const Vec out = Normalize(radial - tangent * Dot(radial, tangent));
  return {centre, out, Cross(tangent, out)};
}

// Vertex 0 of every ring lies along `across`; vertex s is 30 degrees further
// round each time, clockwise seen along the tangent, so that (B - A) x (C - B)
// of every face points out of the tube.
Vec RingVertex(const RingFrame& f, int s) {
  const long double a = (90.0L - 30.0L * s) * kDegree;
  return f.centre + f.out * (kTubeRadius * cosl(a)) + f.across * (kTubeRadius * sinl(a));
}

// The file's floats come from extended-precision values, rounded once.
void WriteFloat(ChunkWriter& w, long double v) { w.F32(static_cast<float>(v)); }

void WriteVertexList(ChunkWriter& w) {
  const size_t list = w.Open(0x4110);
  w.U16(kRings * kRingVertices);
  for (int r = 0; r < kRings; ++r) {
    const RingFrame f = FrameOfRing(r);
    for (int s = 0; s < kRingVertices; ++s) {
      const Vec v = RingVertex(f, s);
      WriteFloat(w, v.x);
      WriteFloat(w, v.y);
      WriteFloat(w, v.z);
    }
  }
  w.Close(list);
}

void WriteObjectAxes(ChunkWriter& w) {
  const size_t axes = w.Open(0x4160);
  const long double rows[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, kAxisX, kAxisY, 0};
  for (long double v : rows) WriteFloat(w, v);
  w.Close(axes);
}

// Each segment joins ring r to ring r + 1 (the last back to ring 0) with two
// triangles per side; side 11 joins vertex 11 to vertex 0.
void WriteFaceList(ChunkWriter& w) {
  const size_t list = w.Open(0x4120);
  w.U16(kSegments * kSides * 2);
  for (int r = 0; r < kSegments; ++r) {
    const int r1 = (r + 1) % kSegments;
    for (int s = 0; s < kSides; ++s) {
      const int s1 = (s + 1) % kSides;
      const int face[2][4] = {
          {13 * r + s, 13 * r1 + s, 13 * r1 + s1, 6},
          {13 * r + s, 13 * r1 + s1, 13 * r + s1, 3},
      };
      for (const auto& f : face)
        for (int v : f) w.U16(static_cast<uint16_t>(v));
    }
  }
  const size_t smoothing = w.Open(0x4150);
  for (int i = 0; i < kSegments * kSides * 2; ++i) w.U32(1);
  w.Close(smoothing);
  w.Close(list);
}

// The head of a track of one key, at frame 0; the key's values follow.
void WriteOneKeyTrackHead(ChunkWriter& w) {
  w.U16(0);  // track flags
  w.U32(0);
  w.U32(0);
  w.U32(1);  // key count
  w.U32(0);  // key frame
  w.U16(0);  // no spline parameters
}

// One key at frame 0 of a position or scale track: three floats.
void WriteVectorTrack(ChunkWriter& w, uint16_t id, long double x, long double y, long double z) {
  const size_t track = w.Open(id);
  WriteOneKeyTrackHead(w);
  WriteFloat(w, x);
  WriteFloat(w, y);
  WriteFloat(w, z);
  w.Close(track);
}

void WriteKeyframer(ChunkWriter& w) {
  const size_t keyframer = w.Open(0xB000);
  const size_t header = w.Open(0xB00A);
  w.U16(5);  // revision
  w.Name("MAXSCENE");
  w.U32(100);  // animation length
  w.Close(header);
  const size_t segment = w.Open(0xB008);
  w.U32(0);
  w.U32(100);
  w.Close(segment);
  const size_t current = w.Open(0xB009);
  w.U32(0);
  w.Close(current);

  const size_t node = w.Open(0xB002);
  const size_t nodeId = w.Open(0xB030);
  w.U16(0);
  w.Close(nodeId);
  const size_t nodeHeader = w.Open(0xB010);
  w.Name("Torus Knot");
  w.U16(0x4000);
  w.U16(0);
  w.U16(0xFFFF);  // no parent
  w.Close(nodeHeader);
  const size_t pivot = w.Open(0xB013);
  w.F32(0);
  w.F32(0);
  w.F32(0);
  w.Close(pivot);
  WriteVectorTrack(w, 0xB020, kAxisX, kAxisY, 0);
  const size_t rotation = w.Open(0xB021);
  WriteOneKeyTrackHead(w);
  w.F32(0);  // angle, then the axis
  w.F32(0);
  w.F32(0);
  w.F32(1);
  w.Close(rotation);
  WriteVectorTrack(w, 0xB022, 1, 1, 1);
  w.Close(node);
  w.Close(keyframer);
}

std::vector<uint8_t> BuildKnotFile() {
  ChunkWriter w;
  const size_t main = w.Open(0x4D4D);
  const size_t version = w.Open(0x0002);
  w.U32(3);
  w.Close(version);

  const size_t editor = w.Open(0x3D3D);
  const size_t meshVersion = w.Open(0x3D3E);
  w.U32(3);
  w.Close(meshVersion);
  const size_t masterScale = w.Open(0x0100);
  w.F32(1);
  w.Close(masterScale);
  const size_t object = w.Open(0x4000);
  w.Name("Torus Knot");
  const size_t mesh = w.Open(0x4100);
  WriteVertexList(w);
  WriteObjectAxes(w);
  WriteFaceList(w);
  w.Close(mesh);
  w.Close(object);
  w.Close(editor);

  WriteKeyframer(w);
  w.Close(main);
  return w.bytes;
}

const char kUsage[] =
    "usage: make-knot OUTPUT.3ds\n"
    "Writes the knot the programs embed (assets/torus_knot.3ds): a 12-sided tube swept\n"
    "along a trefoil knot, 53,801 bytes of 3DS.\n"
    "  --help     this text\n"
    "  --version  the version and the commit it was built from\n"
    "The file is written whole or not at all. Exit status: 0 written; 2 bad arguments,\n"
    "nothing written; 1 the file could not be written.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words;
  const CommandLineOutcome outcome = ReadToolWords(argc, argv, words);
  if (int status = 0; AnswerCommandLine("make-knot", kUsage, outcome, status)) return status;
  if (words.size() != 1) {
    std::fprintf(stderr, "make-knot: give one OUTPUT.3ds (see --help)\n");
    return 2;
  }
  const std::vector<uint8_t> bytes = BuildKnotFile();
  if (bytes.size() != 53801) {
    std::fprintf(stderr, "make-knot: built %zu bytes, expected 53801\n", bytes.size());
    return 1;
  }
  // Whole or not at all: the committed asset is never left half written.
  RemoveTemporaryWhenStopped();
  if (std::string error; !WriteWholeFile(words[0].c_str(), bytes, error)) {
    std::fprintf(stderr, "make-knot: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
