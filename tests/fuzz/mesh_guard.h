#pragma once
// Poisons the parts of the mesh arrays past the live counts, so that reading
// the normal, texture coordinate or rotated position of a vertex that does
// not exist (or a face past the terminator) is reported by AddressSanitizer
// even though the arrays lie side by side inside one record or block.
#include <sanitizer/asan_interface.h>

#include <cstddef>

#include "scene/state.h"

template <typename T>
void PoisonTail(T* array, size_t live, size_t capacity) {
  ASAN_POISON_MEMORY_REGION(array + live, (capacity - live) * sizeof(T));
}

inline void PoisonUnusedMesh(MeshStore& mesh) {
  const size_t vertices = mesh.vertexCount, faces = mesh.faceCount;
  const size_t vertexSlots = mesh.vertexCapacity, faceSlots = mesh.faceCapacity;
  PoisonTail(mesh.vertices, vertices, vertexSlots);
  PoisonTail(mesh.faces, faces + 1, faceSlots + 1);  // the terminator slot is read
  PoisonTail(mesh.faceNormals, faces, faceSlots);
  PoisonTail(mesh.vertexNormals, vertices, vertexSlots);
  PoisonTail(mesh.texCoords, vertices, vertexSlots);
  PoisonTail(mesh.rotatedVertices, vertices, vertexSlots);
  PoisonTail(mesh.rotatedNormals, vertices, vertexSlots);
  PoisonTail(mesh.vertexFaceCounts, vertices, vertexSlots);
  PoisonTail(mesh.projectedVertices, vertices, vertexSlots);
  PoisonTail(mesh.faceRows, faces, faceSlots);
  PoisonTail(mesh.runRows, (faces + kFaceRun - 1) / kFaceRun, faceSlots / kFaceRun + 1);
  PoisonTail(mesh.vertexMapCoords, vertices, vertexSlots);
  PoisonTail(mesh.vertexShades, vertices, vertexSlots);
}

// Before the store is sized again (or its block given back).
inline void UnpoisonMesh(MeshStore& mesh) {
  ASAN_UNPOISON_MEMORY_REGION(&mesh.fixed, sizeof mesh.fixed);
  if (mesh.vertices != mesh.fixed.vertices) {
    const auto* begin = reinterpret_cast<const char*>(mesh.vertices);
    const auto* end =
        reinterpret_cast<const char*>(mesh.faceMarks + kMaxThreads * size_t{FaceMarkWords(mesh.faceCapacity)});
    ASAN_UNPOISON_MEMORY_REGION(begin, static_cast<size_t>(end - begin));
  }
}
