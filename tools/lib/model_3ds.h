#pragma once
// Generated 3DS models, for benchmarks and tests that need a model of a given
// size, and a copy of a file with its vertices scaled by a power of two.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/lib/chunk_writer.h"

struct ModelVertex {
  float x, y, z;
};
struct ModelFace {
  uint16_t a, b, c;
};

// One named triangle-mesh object (at most 65,535 vertices and faces, as a
// 3DS list holds) into the editor chunk being written.
inline void WriteMeshObject(ChunkWriter& out, const char* name, const std::vector<ModelVertex>& vertices,
                            const std::vector<ModelFace>& faces) {
  const size_t object = out.Open(0x4000);
  out.Name(name);
  const size_t mesh = out.Open(0x4100);
  const size_t vertexList = out.Open(0x4110);
  out.U16(static_cast<uint16_t>(vertices.size()));
  for (const ModelVertex& v : vertices) {
    out.F32(v.x);
    out.F32(v.y);
    out.F32(v.z);
  }
  out.Close(vertexList);
  const size_t faceList = out.Open(0x4120);
  out.U16(static_cast<uint16_t>(faces.size()));
  for (const ModelFace& f : faces) {
    out.U16(f.a);
    out.U16(f.b);
    out.U16(f.c);
    out.U16(0);
  }
  out.Close(faceList);
  out.Close(mesh);
  out.Close(object);
}

// A file of that one object: the main and editor chunks around it.
inline std::vector<uint8_t> OneObjectModel3ds(const char* name, const std::vector<ModelVertex>& vertices,
                                              const std::vector<ModelFace>& faces) {
  ChunkWriter out;
  const size_t main = out.Open(0x4D4D);
  const size_t editor = out.Open(0x3D3D);
  WriteMeshObject(out, name, vertices, faces);
  out.Close(editor);
  out.Close(main);
  return out.bytes;
}

// A rippled torus about the file's z axis (up in a modelling tool), `rings`
// around the axis by `sides` around the tube: rings x sides vertices and
// twice as many faces, wound so that (B - A) x (C - B) points outwards.
inline std::vector<uint8_t> MakeTorusModel3ds(int rings, int sides) {
  constexpr long double kTwoPi = 6.283185307179586476925286766559005768L;
  std::vector<ModelVertex> vertices;
  vertices.reserve(size_t(rings) * size_t(sides));
  for (int r = 0; r < rings; ++r) {
    const long double u = kTwoPi * r / rings;
    for (int s = 0; s < sides; ++s) {
      const long double v = kTwoPi * s / sides;
      const long double tube = 0.7L + 0.05L * sinl(7 * u) * sinl(5 * v);
      const long double distance = 2.0L + tube * cosl(v);
      vertices.push_back({static_cast<float>(distance * cosl(u)), static_cast<float>(distance * sinl(u)),
                          static_cast<float>(tube * sinl(v))});
    }
  }
  std::vector<ModelFace> faces;
  faces.reserve(vertices.size() * 2);
  auto at = [&](int r, int s) { return static_cast<uint16_t>((r % rings) * sides + s % sides); };
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < sides; ++s) {
      faces.push_back({at(r, s), at(r + 1, s), at(r + 1, s + 1)});
      faces.push_back({at(r, s), at(r + 1, s + 1), at(r, s + 1)});
    }
  }
  return OneObjectModel3ds("torus", vertices, faces);
}

// A UV sphere about the file's z axis: `rings` bands from pole to pole, each
// of `quads` quads cut into two faces (2 x rings x quads faces), wound so
// that (B - A) x (C - B) points outwards. The rings are shared out over as
// few objects as the 16-bit lists allow; an object repeats the row of
// vertices it shares with the one before. At the poles a quad's row of
// corners is one point, so one of its two faces there has no area, as in
// any UV sphere.
constexpr uint32_t kSphereListLimit = 65535;
inline int SphereRingsPerObject(int quads) {
  const int byFaces = static_cast<int>(kSphereListLimit / (2 * uint32_t(quads)));
  const int byVertices = static_cast<int>(kSphereListLimit / uint32_t(quads)) - 1;
  return std::min(byFaces, byVertices);
}
inline std::vector<uint8_t> MakeSphereModel3ds(int rings, int quads, float radius) {
  constexpr long double kPi = 3.141592653589793238462643383279502884L;
  const int perObject = SphereRingsPerObject(quads);
  ChunkWriter out;
  const size_t main = out.Open(0x4D4D);
  const size_t editor = out.Open(0x3D3D);
  std::vector<ModelVertex> vertices;
  std::vector<ModelFace> faces;
  for (int firstRing = 0; firstRing < rings; firstRing += perObject) {
    const int ringCount = std::min(perObject, rings - firstRing);
    vertices.clear();
    for (int row = firstRing; row <= firstRing + ringCount; ++row) {
      // The poles are put exactly on the axis: cosl(pi / 2) is not 0.
      const long double latitude = kPi * row / rings - kPi / 2;
      const bool pole = row == 0 || row == rings;
      const long double across = pole ? 0.0L : radius * cosl(latitude);
      const long double up = row == 0 ? -radius : row == rings ? radius : radius * sinl(latitude);
      for (int q = 0; q < quads; ++q) {
        const long double longitude = 2 * kPi * q / quads;
        vertices.push_back({static_cast<float>(across * cosl(longitude)), static_cast<float>(across * sinl(longitude)),
                            static_cast<float>(up)});
      }
    }
    faces.clear();
    auto at = [&](int row, int q) { return static_cast<uint16_t>(row * quads + q % quads); };
    for (int row = 0; row < ringCount; ++row) {
      for (int q = 0; q < quads; ++q) {
        faces.push_back({at(row, q), at(row, q + 1), at(row + 1, q + 1)});
        faces.push_back({at(row, q), at(row + 1, q + 1), at(row + 1, q)});
      }
    }
    WriteMeshObject(out, "sphere", vertices, faces);
  }
  out.Close(editor);
  out.Close(main);
  return out.bytes;
}

// A model of exactly `vertices` vertices and `faces` faces, in as few objects
// as the 16-bit lists allow, shared out evenly: every object has at least 3
// vertices, face k of an object joins its vertices k, k + 1 and k + 2 (mod
// its count), and the vertices wind up a helix, so no face is flat.
inline std::vector<uint8_t> MakeSizedModel3ds(uint32_t vertices, uint32_t faces) {
  constexpr uint32_t kList = 65535;
  uint32_t objects = (vertices + kList - 1) / kList;
  if ((faces + kList - 1) / kList > objects) objects = (faces + kList - 1) / kList;
  if (vertices / 3 < objects) objects = vertices / 3;  // 3 vertices or more each
  ChunkWriter out;
  const size_t main = out.Open(0x4D4D);
  const size_t editor = out.Open(0x3D3D);
  uint32_t vertexBase = 0;
  for (uint32_t o = 0; o < objects; ++o) {
    const uint32_t n = vertices / objects + (o < vertices % objects);
    const uint32_t m = faces / objects + (o < faces % objects);
    std::vector<ModelVertex> v(n);
    for (uint32_t i = 0; i < n; ++i) {
      const double t = 0.01 * (vertexBase + i);
      v[i] = {static_cast<float>(std::cos(t)), static_cast<float>(std::sin(t)), static_cast<float>(1e-4 * t)};
    }
    std::vector<ModelFace> f(m);
    for (uint32_t k = 0; k < m; ++k)
      f[k] = {static_cast<uint16_t>(k % n), static_cast<uint16_t>((k + 1) % n), static_cast<uint16_t>((k + 2) % n)};
    WriteMeshObject(out, "part", v, f);
    vertexBase += n;
  }
  out.Close(editor);
  out.Close(main);
  return out.bytes;
}

// The file with every vertex coordinate multiplied by 2^exponent. Returns
// false when a product would not be exactly a float (it would leave the
// normal range), so the copy is the same model in other units, exactly.
inline bool ScaleModel3ds(std::vector<uint8_t>& bytes, int exponent) {
  auto u16 = [&](size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | uint32_t{u16(at + 2)} << 16); };
  bool exact = true;
  // Containers are walked into; an object's name is passed over first.
  auto walk = [&](auto&& self, size_t p, size_t end) -> void {
    while (end - p >= 6) {
      const uint16_t id = u16(p);
      const size_t length = u32(p + 2);
      if (length < 6 || length > end - p) return;
      size_t body = p + 6;
      if (id == 0x4000) {
        while (body < p + length && bytes[body] != 0) ++body;
        ++body;
      }
      if (id == 0x4D4D || id == 0x3D3D || id == 0x4000 || id == 0x4100) self(self, body, p + length);
      if (id == 0x4110 && length >= 8) {
        const size_t count = u16(p + 6);
        for (size_t i = 0; i < 3 * count && 8 + 4 * i + 4 <= length; ++i) {
          float f;
          std::memcpy(&f, &bytes[p + 8 + 4 * i], 4);
          const float scaled = std::ldexp(f, exponent);
          exact = exact && (f == 0 || (std::isnormal(scaled) && std::ldexp(scaled, -exponent) == f));
          std::memcpy(&bytes[p + 8 + 4 * i], &scaled, 4);
        }
      }
      p += length;
    }
  };
  walk(walk, 0, bytes.size());
  return exact;
}
