#pragma once
// Poisons the parts of the mesh arrays past the live counts, so that reading
// the normal, texture coordinate or rotated position of a vertex that does
// not exist (or a face past the terminator) is reported by AddressSanitizer
// even though the arrays lie side by side inside one record.
#include <sanitizer/asan_interface.h>

#include <cstddef>

#include "scene/state.h"

template <typename T, size_t N>
void PoisonTail(T (&array)[N], size_t live) {
  ASAN_POISON_MEMORY_REGION(array + live, (N - live) * sizeof(T));
}

inline void PoisonUnusedMesh(MeshStore& mesh) {
  const size_t vertices = mesh.vertexCount, faces = mesh.faceCount;
  PoisonTail(mesh.vertices, vertices);
  PoisonTail(mesh.faces, faces + 1);  // the terminator slot is read
  PoisonTail(mesh.faceNormals, faces);
  PoisonTail(mesh.vertexNormals, vertices);
  PoisonTail(mesh.texCoords, vertices);
  PoisonTail(mesh.rotatedVertices, vertices);
  PoisonTail(mesh.rotatedNormals, vertices);
}

inline void UnpoisonMesh(MeshStore& mesh) {
  ASAN_UNPOISON_MEMORY_REGION(&mesh, sizeof mesh);
}
