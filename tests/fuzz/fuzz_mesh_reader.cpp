// The 3DS reader on arbitrary bytes. For every input it must return a mesh
// or a clear error, read no byte outside the data or past the main chunk's
// end, write nothing past the store's capacities and always leave a
// well-formed store: counts within the capacities, the terminator after the
// last face, every face index naming a vertex that was read. The road of a
// user's file, measured within limits and then read into a store of exactly
// the measured size, must read the same mesh.
#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "model/mesh_reader.h"
#include "model/mesh_store.h"
#include "scene/state.h"

namespace {

MeshStore* NewGuardedStore() {
  MeshStore* mesh = new MeshStore;
  // The reader's business ends with the face slots: any touch of the derived
  // arrays behind them is reported like an access outside the block.
  const char* begin = reinterpret_cast<const char*>(&mesh->fixed.faceNormals);
  const char* end = reinterpret_cast<const char*>(&mesh->fixed + 1);
  ASAN_POISON_MEMORY_REGION(begin, static_cast<size_t>(end - begin));
  return mesh;
}

uint32_t ReadUint32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void CheckStore(const MeshStore& mesh, const MeshReadResult& result) {
  if (mesh.vertexCount > mesh.vertexCapacity || mesh.faceCount > mesh.faceCapacity) std::abort();
  const Face& end = mesh.faces[mesh.faceCount];
  if (end.a != kFaceTerminatorIndex || end.b != kFaceTerminatorIndex) std::abort();
  if (result.error != MeshReadError::kNone) {
    // A failed read leaves the empty mesh.
    if (mesh.vertexCount != 0 || mesh.faceCount != 0) std::abort();
    return;
  }
  for (uint32_t i = 0; i < mesh.faceCount; ++i) {
    const Face& f = mesh.faces[i];
    if (f.a >= mesh.vertexCount || f.b >= mesh.vertexCount || f.c >= mesh.vertexCount) std::abort();
  }
}

bool IsCountError(MeshReadError error) {
  return error == MeshReadError::kTooManyVertices || error == MeshReadError::kTooManyFaces;
}

bool SameMesh(const MeshStore& a, const MeshStore& b) {
  return a.vertexCount == b.vertexCount && a.faceCount == b.faceCount &&
         std::memcmp(a.vertices, b.vertices, sizeof(Vector3) * a.vertexCount) == 0 &&
         std::memcmp(a.faces, b.faces, sizeof(Face) * a.faceCount) == 0;
}

// The message for a result, into a block of exactly outSize bytes.
void CheckMessage(const MeshReadResult& result, size_t outSize) {
  char* out = static_cast<char*>(std::malloc(outSize));
  FormatMeshReadError(result, out, outSize);
  if (outSize > 0) {
    if (std::memchr(out, 0, outSize) == nullptr) std::abort();
    if (outSize > 1 && (result.error == MeshReadError::kNone) != (out[0] == 0)) std::abort();
  }
  std::free(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MeshStore* whole = NewGuardedStore();
  static MeshStore* trimmed = NewGuardedStore();
  static MeshStore* sized = new MeshStore;

  // libFuzzer hands the input in a block of exactly `size` bytes.
  const MeshReadResult result = ReadMesh3ds(data, size, *whole);
  CheckStore(*whole, result);
  CheckMessage(result, 120);
  CheckMessage(result, 1 + (size % 48));
  CheckMessage(result, 0);

  // The same bytes cut at the main chunk's end, in a block that ends there:
  // if the reader looked past that end, the sanitizer reports it, and in any
  // case it must read the same mesh as before.
  if (size >= 6 && data[0] == 0x4D && data[1] == 0x4D) {
    const uint32_t mainEnd = ReadUint32(data + 2);
    if (mainEnd >= 6 && mainEnd < size) {
      uint8_t* cut = static_cast<uint8_t*>(std::malloc(mainEnd));
      std::memcpy(cut, data, mainEnd);
      const MeshReadResult cutResult = ReadMesh3ds(cut, mainEnd, *trimmed);
      std::free(cut);
      CheckStore(*trimmed, cutResult);
      if ((cutResult.error == MeshReadError::kNone) != (result.error == MeshReadError::kNone)) std::abort();
      if (!SameMesh(*whole, *trimmed)) std::abort();
    }
  }

  // Small limits (from a hash of the bytes) half the time, so that both
  // refusals at a limit are reached with inputs of a few kilobytes.
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  const MeshLimits limits =
      hash & 1 ? MeshLimits{kMaxUserVertices, kMaxUserFaces} : MeshLimits{(hash >> 1) % 3000, (hash >> 12) % 3000};
  const MeshReadResult measured = MeasureMesh3ds(data, size, limits);
  CheckMessage(measured, 1 + (hash >> 23) % 160);
  if (measured.error != MeshReadError::kNone) {
    if (measured.vertexCount != 0 || measured.faceCount != 0) std::abort();
    // Only the limits may refuse what the fixed store took, and the count
    // refusals name the limit that was passed.
    if (!IsCountError(measured.error) && !IsCountError(result.error) && measured.error != result.error) std::abort();
    if (measured.error == MeshReadError::kTooManyVertices &&
        (measured.limit != limits.vertices || measured.count <= limits.vertices))
      std::abort();
    if (measured.error == MeshReadError::kTooManyFaces &&
        (measured.limit != limits.faces || measured.count <= limits.faces))
      std::abort();
    return 0;
  }
  if (measured.vertexRoom > limits.vertices || measured.faceCount > limits.faces) std::abort();
  if (measured.vertexCount > measured.vertexRoom) std::abort();
  if (!SizeMeshStore(*sized, measured.vertexRoom, measured.faceCount)) std::abort();
  const MeshReadResult read = ReadMesh3ds(data, size, *sized);
  if (read.error != MeshReadError::kNone || read.vertexCount != measured.vertexCount ||
      read.faceCount != measured.faceCount || read.vertexRoom != measured.vertexRoom)
    std::abort();
  CheckStore(*sized, read);
  if (result.error == MeshReadError::kNone && !SameMesh(*whole, *sized)) std::abort();
  if (result.error != MeshReadError::kNone && !IsCountError(result.error)) std::abort();
  return 0;
}
