#pragma once
// All state of the program: fixed-size records, created once, never freed.
// Only a user's mesh takes one block, sized to it, once, when it is read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "scene/light_records.h"
#include "scene/types.h"
#include "base/worker_pool.h"

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 450;
constexpr int kScreenPixels = kScreenWidth * kScreenHeight;
constexpr int kMapSize = 512;
constexpr int kMapTexels = kMapSize * kMapSize;  // 262,144

// The fixed store, which holds the embedded knot: each of its arrays of
// Vector3 occupies 100,000 bytes, and there is one face normal per face.
constexpr uint32_t kMaxVertices = 8333;  // 8,333 x 12 bytes
constexpr uint32_t kMaxFaces = 8333;
// A user's file gets a store sized to it, once, when it is read; these bound
// it (about 100 MiB at both limits).
constexpr uint32_t kMaxUserVertices = 1000000;
constexpr uint32_t kMaxUserFaces = 1000000;
// The frame looks at faces in runs of this many, in list order: a run's rows
// are the union of its faces' rows.
constexpr uint32_t kFaceRun = 32;
constexpr uint32_t kFaceTerminatorIndex = 0xFFFFFFFF;  // first two indices of the slot after the last face

// Bits by face, one set of them per worker, for the frame's two-pass bands
// (render/visible_pass.h): a face's bit is set while it is the nearest at
// some pixel of the worker's band.
constexpr uint32_t FaceMarkWords(uint32_t faces) { return faces / 64 + 1; }

constexpr int32_t kDepthReset = 0x13880000;  // 5000.0 in 16.16, 1,280,000.0 in 24.8

struct ViewSettings {
  int32_t mapHalfWidth = 256;
  int32_t mapHalfHeight = 256;
  int32_t cornerCount = 3;
  int16_t spotRadius = 256;
  int32_t slopeScale = 255;
  float spotGain = 1.05f;
  float intensityMax = 1.0f;
  float intensityMin = 0.0f;
  int16_t normalMapScale = 255;
  float scale = 10.0f;
  float zoomInFactor = 1.2f;
  float zoomOutFactor = 0.8f;
  int16_t centerX = 400;
  int16_t centerY = 225;
  int16_t depthOffset = 1000;
  uint8_t renderMode = 0;
  // 2*pi/256 rounded toward zero to 32 bits (bits 0x3CC90FDA), not to nearest.
  float angleStep = 0.024543691f;
};

// The knot's arrays, part of every store.
struct FixedMeshArrays {
  Vector3 vertices[kMaxVertices];
  Face faces[kMaxFaces + 1];  // the extra slot holds the terminator of a full list
  Vector3 faceNormals[kMaxFaces];
  Vector3 vertexNormals[kMaxVertices];
  TexCoord texCoords[kMaxVertices];
  Vector3 rotatedVertices[kMaxVertices];
  Vector3 rotatedNormals[kMaxVertices];
  uint32_t vertexFaceCounts[kMaxVertices];
  ScreenVertex projectedVertices[kMaxVertices];
  ScreenRows faceRows[kMaxFaces];
  ScreenRows runRows[kMaxFaces / kFaceRun + 1];
  MapCoord vertexMapCoords[kMaxVertices];
  ShadeColor vertexShades[kMaxVertices];
  uint64_t faceMarks[kMaxThreads * FaceMarkWords(kMaxFaces)];
};

struct MeshStore;
// Points the store at its fixed arrays, empty (the terminator at face 0), and
// gives back any block it had.
void UseFixedMeshArrays(MeshStore& mesh);

// Counts and parallel arrays, indexed by vertex or face. The arrays are the
// fixed ones (the knot's) or, for a user's file, one block taken when it is read
// (SizeMeshStore, model/mesh_store.h); the frame only writes into them. The pointers lead into
// the record itself, so it is never copied.
struct MeshStore {
  uint32_t vertexCount = 0;
  uint32_t faceCount = 0;
  uint32_t vertexCapacity = 0;
  uint32_t faceCapacity = 0;  // faces has one slot more, for the terminator
  Vector3* vertices = nullptr;
  Face* faces = nullptr;
  Vector3* faceNormals = nullptr;
  Vector3* vertexNormals = nullptr;
  TexCoord* texCoords = nullptr;
  Vector3* rotatedVertices = nullptr;
  Vector3* rotatedNormals = nullptr;
  // Scratch: faces per vertex while the normals are averaged, then each
  // frame's projected corners and shading inputs, one per vertex, and the
  // rows each face and each run of kFaceRun faces reaches (render/frame.cpp).
  uint32_t* vertexFaceCounts = nullptr;
  ScreenVertex* projectedVertices = nullptr;
  ScreenRows* faceRows = nullptr;
  ScreenRows* runRows = nullptr;
  MapCoord* vertexMapCoords = nullptr;
  ShadeColor* vertexShades = nullptr;
  uint64_t* faceMarks = nullptr;  // kMaxThreads x FaceMarkWords(faceCapacity), all clear between frames
  FixedMeshArrays fixed;
  std::unique_ptr<std::byte[]> block;

  MeshStore() { UseFixedMeshArrays(*this); }
  MeshStore(const MeshStore&) = delete;
  MeshStore& operator=(const MeshStore&) = delete;
};

inline void UseFixedMeshArrays(MeshStore& mesh) {
  FixedMeshArrays& f = mesh.fixed;
  mesh.block.reset();
  mesh.vertexCount = 0;
  mesh.faceCount = 0;
  mesh.vertexCapacity = kMaxVertices;
  mesh.faceCapacity = kMaxFaces;
  mesh.vertices = f.vertices;
  mesh.faces = f.faces;
  mesh.faceNormals = f.faceNormals;
  mesh.vertexNormals = f.vertexNormals;
  mesh.texCoords = f.texCoords;
  mesh.rotatedVertices = f.rotatedVertices;
  mesh.rotatedNormals = f.rotatedNormals;
  mesh.vertexFaceCounts = f.vertexFaceCounts;
  mesh.projectedVertices = f.projectedVertices;
  mesh.faceRows = f.faceRows;
  mesh.runRows = f.runRows;
  mesh.vertexMapCoords = f.vertexMapCoords;
  mesh.vertexShades = f.vertexShades;
  mesh.faceMarks = f.faceMarks;
  std::fill_n(f.faceMarks, kMaxThreads * FaceMarkWords(kMaxFaces), uint64_t{0});
  mesh.faces[0].a = kFaceTerminatorIndex;
  mesh.faces[0].b = kFaceTerminatorIndex;
}

// 512 x 512 images, row by row; texel index = row * 512 + column.
// 32-bit texels hold blue in bits 0-7, green 8-15, red 16-23.
struct Image32 {
  uint32_t texels[kMapTexels];
};
struct Image8 {
  uint8_t texels[kMapTexels];
};

struct ColorBuffer {
  uint32_t pixels[kScreenPixels];  // row 0 at the top
};
struct DepthBuffer {
  int32_t cells[kScreenPixels];  // 16.16 in render mode 0, 24.8 in the others; smaller is nearer
};

struct Scene {
  ViewSettings view;
  uint32_t frameCounter = 0;  // always 0..255
  LightTable lightTable;
  uint16_t randomState = 0;
  MeshStore mesh;
  Image32 sphereLightMap;
  Image32 spotLightMap;
  Image32 stripeTexture;
  Image8 noiseTexture;
  ColorBuffer colorBuffer;
  DepthBuffer depthBuffer;
  // The threads that share each frame and each light-map rebuild; null: this thread alone.
  WorkerPool* workers = nullptr;
};
