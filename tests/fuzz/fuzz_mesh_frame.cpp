// A 3DS file all the way to the screen, by the road the programs take for a
// user's file: LoadMeshBytes (read, check, centre and frame), the mesh steps
// of the start-up, then frames. The images are built once per process (they
// do not depend on the mesh). The render mode, the frame counter, a few zoom
// steps and the size of the message buffer come from a hash of the bytes,
// so every mode sees every kind of mesh. Past the live counts the mesh
// arrays are poisoned, so no step may touch a vertex or face that is not there.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/startup.h"
#include "app/window_proc.h"
#include "mesh_guard.h"
#include "render/frame.h"
#include "model/mesh_prep.h"
#include "scene/state.h"
#include "model/user_mesh.h"

namespace {

Scene scene;

uint16_t NoSeed() { return 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PrepareScene(scene);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;

  scene.view = ViewSettings{};
  UnpoisonMesh(scene.mesh);
  // The file name (any bytes, control characters included, up to 700 long)
  // and the message each in a block of exactly its size, so an overrun is seen.
  const size_t nameLength = (hash >> 5) % 701;
  char* name = static_cast<char*>(std::malloc(nameLength + 1));
  for (size_t i = 0; i < nameLength; ++i) name[i] = static_cast<char>(1 + (hash >> (i % 24)) % 255);
  name[nameLength] = 0;
  const size_t errorSize = 1 + (hash >> 20) % kLoadErrorSize;
  char* error = static_cast<char*>(std::malloc(errorSize));
  const bool loaded = LoadMeshBytes(name, data, size, scene, error, errorSize);
  if (std::memchr(error, 0, errorSize) == nullptr) std::abort();
  if (!loaded && errorSize > 1 && error[0] == 0) std::abort();  // a refusal always says why
  std::free(error);
  std::free(name);
  if (!loaded) {
    if (scene.mesh.vertexCount != 0 || scene.mesh.faceCount != 0) std::abort();
    return 0;
  }
  PoisonUnusedMesh(scene.mesh);
  ComputeFaceNormals(scene.mesh);
  ComputeVertexNormals(scene.mesh);
  ComputeSphericalTexCoords(scene.mesh, scene.view);

  scene.view.renderMode = static_cast<uint8_t>(hash & 7);
  scene.frameCounter = (hash >> 3) & 255;
  const int zoom = static_cast<int>((hash >> 11) % 9) - 4;  // -4..4 steps
  for (int i = 0; i < (zoom < 0 ? -zoom : zoom); ++i)
    HandleWindowMessage(scene, kWmKeyDown, zoom < 0 ? kVkSubtract : kVkAdd, NoSeed);
  RenderFrame(scene);
  return 0;
}
