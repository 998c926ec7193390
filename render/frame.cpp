#include "render/frame.h"

#include <algorithm>
#include <cmath>

#include "render/draw_face.h"
#include "scene/numeric.h"

namespace {

// Products of two floats are exact in extended precision; each sum is
// rounded once, to the stored float.
inline Vector3 RotateAboutX(const Vector3& p, float c, float s) {
  const Extended y = p.y, z = p.z;
  return {p.x, StoreFloat(y * c + z * s), StoreFloat(z * c - y * s)};
}

inline Vector3 RotateAboutY(const Vector3& p, float c, float s) {
  const Extended x = p.x, z = p.z;
  return {StoreFloat(x * c - z * s), p.y, StoreFloat(x * s + z * c)};
}

// X first, then Y on the stored result of the X turn.
void RotateAll(const Vector3* in, Vector3* out, uint32_t count, float c, float s) {
  for (uint32_t i = 0; i < count; ++i) out[i] = RotateAboutY(RotateAboutX(in[i], c, s), c, s);
}

// value x scale + offset is exact in extended precision (a float product
// has 48 significant bits) and rounded once; outside 16 bits it is -32768.
inline int16_t ProjectAxis(float value, float scale, int16_t offset) {
  return RoundToInt16(static_cast<Extended>(value) * scale + offset);
}

}  // namespace

ScreenVertex ProjectVertex(const Vector3& p, const ViewSettings& view) {
  return {ProjectAxis(p.x, view.scale, view.centerX), ProjectAxis(p.y, view.scale, view.centerY),
          ProjectAxis(p.z, view.scale, view.depthOffset)};
}

void RenderFrame(Scene& scene) {
  MeshStore& mesh = scene.mesh;
  const ViewSettings& view = scene.view;
  std::fill_n(scene.colorBuffer.pixels, kScreenPixels, 0u);
  std::fill_n(scene.depthBuffer.cells, kScreenPixels, kDepthReset);

  // The angle comes from the counter, not from a running sum, so a turn
  // repeats exactly every 256 frames.
  const Extended angle = static_cast<Extended>(scene.frameCounter) * view.angleStep;
  const float c = StoreFloat(Cosine(angle));
  const float s = StoreFloat(Sine(angle));
  RotateAll(mesh.vertices, mesh.rotatedVertices, mesh.vertexCount, c, s);
  RotateAll(mesh.vertexNormals, mesh.rotatedNormals, mesh.vertexCount, c, s);

  // A corner's projection depends on its vertex alone: each vertex is
  // projected once and shared by the faces that use it.
  ScreenVertex* const projected = mesh.projectedVertices;
  for (uint32_t i = 0; i < mesh.vertexCount; ++i) projected[i] = ProjectVertex(mesh.rotatedVertices[i], view);

  // Per-vertex shading inputs once, then faces in runs: the light-map reads
  // of a whole run first, then its faces are drawn, so the reads wait on
  // memory together, not one by one.
  const VertexInputTable vertexInputs{mesh.vertexMapCoords, mesh.vertexShades};
  DeriveVertexInputs(scene, vertexInputs);
  constexpr uint32_t kRun = 32;
  CurrentFace& current = scene.currentFace;
  for (uint32_t first = 0; first < mesh.faceCount; first += kRun) {
    const int count = static_cast<int>(mesh.faceCount - first < kRun ? mesh.faceCount - first : kRun);
    NormalInputs inputs[kRun];
    GatherRunInputs(scene, vertexInputs, mesh.faces + first, count, inputs);
    for (int k = 0; k < count; ++k) {
      const Face& face = mesh.faces[first + k];
      current.index[0] = face.a;
      current.index[1] = face.b;
      current.index[2] = face.c;
      ScreenVertex corner[3];
      for (int i = 0; i < 3; ++i) {
        const uint32_t index = current.index[i];
        corner[i] = index < mesh.vertexCount ? projected[index] : ProjectVertex(mesh.rotatedVertices[index], view);
        current.depth[i] = corner[i].depth;
      }
      DrawFaceWith(scene, corner, inputs[k]);
    }
  }
}
