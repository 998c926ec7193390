#pragma once
// The filler inputs of 32 frames spread over one turn, taken from real frames
// of the prepared scene so that face timings see the mesh's own triangles.
#include <cstdint>
#include <vector>

#include "render/frame.h"
#include "base/numeric.h"
#include "scene/state.h"

// Each frame is drawn once (which leaves its rotated vertices and normals);
// take(face, corner, screen, vertex) then fills corner 0..2 of every face
// from the projected corner and the mesh's vertex index. The frame counter
// is put back to 0.
template <class Face, class Take>
std::vector<std::vector<Face>> CaptureFrames(Scene& scene, Take&& take) {
  const MeshStore& mesh = scene.mesh;
  const ViewSettings& view = scene.view;
  auto project = [](float value, float scale, int16_t offset) {
    return RoundToInt16(static_cast<Extended>(value) * scale + offset);
  };
  std::vector<std::vector<Face>> frames;
  for (uint32_t frame = 0; frame < 256; frame += 8) {
    scene.frameCounter = frame;
    RenderFrame(scene);
    std::vector<Face> faces(mesh.faceCount);
    for (uint32_t f = 0; f < mesh.faceCount; ++f) {
      const uint32_t index[3] = {mesh.faces[f].a, mesh.faces[f].b, mesh.faces[f].c};
      for (int i = 0; i < 3; ++i) {
        const Vector3& p = mesh.rotatedVertices[index[i]];
        const ScreenVertex screen = {project(p.x, view.scale, view.centerX), project(p.y, view.scale, view.centerY),
                                     project(p.z, view.scale, view.depthOffset)};
        take(faces[f], i, screen, index[i]);
      }
    }
    frames.push_back(std::move(faces));
  }
  scene.frameCounter = 0;
  return frames;
}
