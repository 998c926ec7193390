#include "scene/user_mesh.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "scene/file_bytes.h"
#include "scene/mesh_reader.h"
#include "scene/numeric.h"

namespace {

void EmptyMesh(MeshStore& mesh) {
  mesh.vertexCount = 0;
  mesh.faceCount = 0;
  mesh.faces[0].a = kFaceTerminatorIndex;
  mesh.faces[0].b = kFaceTerminatorIndex;
}

// "PATH: problem" on one line. A path too long for the buffer loses its
// beginning, never the problem; control characters in it (a newline in a file
// name) become '?' so the message stays one line.
bool FormatLoadError(const char* path, const char* problem, char* out, size_t outSize) {
  if (outSize == 0) return false;
  const size_t pathLength = std::strlen(path);
  const size_t problemLength = std::strlen(problem);
  const size_t fixed = problemLength + 2;  // ": "
  size_t room = outSize - 1 > fixed ? outSize - 1 - fixed : 0;
  size_t skip = 0;
  size_t at = 0;
  if (pathLength > room) {
    static constexpr char kCut[] = "...";
    room = room > 3 ? room - 3 : 0;
    skip = pathLength - room;
    for (size_t i = 0; i < 3 && at < outSize - 1; ++i) out[at++] = kCut[i];
  }
  for (size_t i = skip; i < pathLength && at < outSize - 1; ++i) {
    out[at++] = ShownNameByte(path[i]);
  }
  std::snprintf(out + at, outSize - at, ": %s", problem);
  return false;
}

// Returns the index of the first vertex with an infinite or NaN coordinate,
// or -1: such a vertex would make the framing meaningless.
int FirstNonFiniteVertex(const MeshStore& mesh) {
  for (int i = 0; i < mesh.vertexCount; ++i) {
    const Vector3& v = mesh.vertices[i];
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return i;
  }
  return -1;
}

}  // namespace

bool LoadMeshBytes(const char* name, const uint8_t* data, size_t size, Scene& scene, char* error,
                   size_t errorSize) {
  MeshStore& mesh = scene.mesh;
  const MeshReadResult result = ReadMesh3ds(data, size, mesh);
  char problem[256];
  if (result.error != MeshReadError::kNone) {
    FormatMeshReadError(result, problem, sizeof problem);
    return FormatLoadError(name, problem, error, errorSize);
  }
  // Lights, cameras and empty meshes alone give a valid file with nothing to draw.
  if (mesh.faceCount == 0) {
    EmptyMesh(mesh);
    return FormatLoadError(name, "no triangle mesh in the file", error, errorSize);
  }
  if (const int bad = FirstNonFiniteVertex(mesh); bad >= 0) {
    EmptyMesh(mesh);
    std::snprintf(problem, sizeof problem, "vertex %d has a coordinate that is not a finite number", bad);
    return FormatLoadError(name, problem, error, errorSize);
  }
  FrameLoadedMesh(mesh, scene.view);
  if (errorSize > 0) error[0] = '\0';
  return true;
}

bool LoadMeshFile(const char* path, Scene& scene, char* error, size_t errorSize) {
  EmptyMesh(scene.mesh);
  std::vector<uint8_t> bytes;
  char problem[256];
  const FileReadResult read = ReadFileBytes(path, kMaxMeshFileBytes, bytes);
  switch (read.status) {
    case FileReadStatus::kOk:
      break;
    case FileReadStatus::kCannotOpen:
      std::snprintf(problem, sizeof problem, "cannot open the file (%s)", std::strerror(read.systemError));
      return FormatLoadError(path, problem, error, errorSize);
    case FileReadStatus::kCannotRead:
      std::snprintf(problem, sizeof problem, "cannot read the file (%s)", std::strerror(read.systemError));
      return FormatLoadError(path, problem, error, errorSize);
    case FileReadStatus::kTooLarge:
      std::snprintf(problem, sizeof problem, "file is larger than %zu MiB, too large for a 3DS mesh",
                    kMaxMeshFileBytes >> 20);
      return FormatLoadError(path, problem, error, errorSize);
    case FileReadStatus::kNotRegular:
      std::snprintf(problem, sizeof problem, "not a regular file (%s), so it is not read",
                    DescribeFileKind(read.kind));
      return FormatLoadError(path, problem, error, errorSize);
  }
  return LoadMeshBytes(path, bytes.data(), bytes.size(), scene, error, errorSize);
}

void FrameLoadedMesh(MeshStore& mesh, ViewSettings& view) {
  if (mesh.vertexCount == 0) return;
  Vector3 lo = mesh.vertices[0];
  Vector3 hi = lo;
  for (int i = 1; i < mesh.vertexCount; ++i) {
    const Vector3& v = mesh.vertices[i];
    lo = {std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z)};
    hi = {std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z)};
  }
  // The centre stays in extended precision; each moved coordinate is
  // rounded once, where it is stored.
  const Extended cx = (static_cast<Extended>(lo.x) + hi.x) / 2;
  const Extended cy = (static_cast<Extended>(lo.y) + hi.y) / 2;
  const Extended cz = (static_cast<Extended>(lo.z) + hi.z) / 2;
  Extended radiusSquared = 0;
  for (int i = 0; i < mesh.vertexCount; ++i) {
    Vector3& v = mesh.vertices[i];
    v = {StoreFloat(v.x - cx), StoreFloat(v.y - cy), StoreFloat(v.z - cz)};
    const Extended x = v.x, y = v.y, z = v.z;
    const Extended d = x * x + (y * y + z * z);
    if (d > radiusSquared) radiusSquared = d;
  }
  // The turn about X and then Y keeps every vertex at its distance from the
  // origin, so the sphere bounds every frame's picture.
  const Extended radius = SquareRoot(radiusSquared);
  if (!(radius > 0)) return;  // one point: any scale shows it the same
  const Extended scale = kFramedRadiusPixels / radius;
  if (scale < FLT_MAX) view.scale = StoreFloat(scale);
}
