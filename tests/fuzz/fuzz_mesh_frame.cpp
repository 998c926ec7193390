// A 3DS file all the way to the screen: whatever mesh the reader accepts
// (any floats, NaN and infinity included, any face pattern within the
// capacities) goes through the mesh preparation and one frame of drawing.
// The render mode and the frame counter come from a hash of the bytes, so
// every mode sees every kind of mesh.
#include <cstddef>
#include <cstdint>

#include "app/startup.h"
#include "render/frame.h"
#include "scene/mesh_prep.h"
#include "scene/mesh_reader.h"
#include "scene/state.h"

namespace {

Scene scene;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PrepareScene(scene);  // the light maps and textures, once
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const MeshReadResult result = ReadMesh3ds(data, size, scene.mesh);
  if (result.error != MeshReadError::kNone) return 0;
  ComputeFaceNormals(scene.mesh);
  ComputeVertexNormals(scene.mesh);
  ComputeSphericalTexCoords(scene.mesh, scene.view);

  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  scene.view.renderMode = static_cast<uint8_t>(hash & 7);
  scene.frameCounter = (hash >> 3) & 255;
  RenderFrame(scene);
  return 0;
}
