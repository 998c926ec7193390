#include "model/mesh_store.h"

#include <algorithm>
#include <new>

namespace {

constexpr size_t kArrayAlignment = 64;  // each array starts on its own cache line

// Hands out consecutive aligned pieces of one block; with no block it only
// adds up their sizes.
struct BlockCarver {
  std::byte* base;
  size_t used = 0;

  template <typename T>
  T* Take(size_t count) {
    used = (used + kArrayAlignment - 1) / kArrayAlignment * kArrayAlignment;
    T* const at = base ? reinterpret_cast<T*>(base + used) : nullptr;
    used += count * sizeof(T);
    return at;
  }
};

// One pass lays the arrays out; run without a block it gives the block's size.
void CarveArrays(MeshStore& mesh, BlockCarver& carver, size_t vertices, size_t faces) {
  mesh.vertices = carver.Take<Vector3>(vertices);
  mesh.faces = carver.Take<Face>(faces + 1);
  mesh.faceNormals = carver.Take<Vector3>(faces);
  mesh.vertexNormals = carver.Take<Vector3>(vertices);
  mesh.texCoords = carver.Take<TexCoord>(vertices);
  mesh.rotatedVertices = carver.Take<Vector3>(vertices);
  mesh.rotatedNormals = carver.Take<Vector3>(vertices);
  mesh.vertexFaceCounts = carver.Take<uint32_t>(vertices);
  mesh.projectedVertices = carver.Take<ScreenVertex>(vertices);
  mesh.faceRows = carver.Take<ScreenRows>(faces);
  mesh.runRows = carver.Take<ScreenRows>(faces / kFaceRun + 1);
  mesh.vertexMapCoords = carver.Take<MapCoord>(vertices);
  mesh.vertexShades = carver.Take<ShadeColor>(vertices);
  mesh.faceMarks = carver.Take<uint64_t>(kMaxThreads * size_t{FaceMarkWords(static_cast<uint32_t>(faces))});
}

}  // namespace

bool SizeMeshStore(MeshStore& mesh, uint32_t vertices, uint32_t faces) {
  UseFixedMeshArrays(mesh);
  if (vertices > kMaxUserVertices || faces > kMaxUserFaces) return false;
  BlockCarver measure{nullptr};
  CarveArrays(mesh, measure, vertices, faces);
  std::byte* const block = new (std::nothrow) std::byte[measure.used + kArrayAlignment];
  if (!block) {
    UseFixedMeshArrays(mesh);
    return false;
  }
  mesh.block.reset(block);
  // new gives at least the alignment of any scalar type; the rest is padding.
  const size_t skew = reinterpret_cast<uintptr_t>(block) % kArrayAlignment;
  BlockCarver carver{block + (skew ? kArrayAlignment - skew : 0)};
  CarveArrays(mesh, carver, vertices, faces);
  mesh.vertexCapacity = vertices;
  mesh.faceCapacity = faces;
  std::fill_n(mesh.faceMarks, kMaxThreads * size_t{FaceMarkWords(faces)}, uint64_t{0});
  mesh.faces[0].a = kFaceTerminatorIndex;
  mesh.faces[0].b = kFaceTerminatorIndex;
  return true;
}
