#pragma once
// All state of the program: fixed-size records, created once, never freed.
#include <cstdint>

#include "lighting/lights.h"
#include "scene/types.h"

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 450;
constexpr int kScreenPixels = kScreenWidth * kScreenHeight;
constexpr int kMapSize = 512;
constexpr int kMapTexels = kMapSize * kMapSize;  // 262,144

// Each mesh array occupies 100,000 bytes; the capacities are what fits.
constexpr int kMaxVertices = 8333;                  // 8,333 x 12 bytes
constexpr int kMaxFaceSlots = 16666;                // 16,666 x 6 bytes
constexpr int kMaxFaces = 8333;                     // one face normal per face
constexpr int kMaxTexCoords = 25000;                // 25,000 x 4 bytes
constexpr uint16_t kFaceTerminatorIndex = 0xFFFF;   // first two indices of the slot after the last face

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

struct MeshStore {
  uint16_t vertexCount = 0;
  uint16_t faceCount = 0;
  Vector3 vertices[kMaxVertices];
  Face faces[kMaxFaceSlots + 1];  // the extra slot holds the terminator of a full list
  Vector3 faceNormals[kMaxFaces];
  Vector3 vertexNormals[kMaxVertices];
  TexCoord texCoords[kMaxTexCoords];
  Vector3 rotatedVertices[kMaxVertices];
  Vector3 rotatedNormals[kMaxVertices];
};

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

// The face being drawn: its vertex indices and its corners' rounded depths.
struct CurrentFace {
  uint16_t index[3];
  int16_t depth[3];
};

struct WorkerPool;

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
  CurrentFace currentFace;
  // The threads that share each frame and each light-map rebuild; null: this thread alone.
  WorkerPool* workers = nullptr;
};
