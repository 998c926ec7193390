#include "model/user_mesh.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/file_bytes.h"
#include "model/mesh_reader.h"
#include "model/mesh_store.h"
#include "base/numeric.h"
#include "base/shown_text.h"

namespace {

// "PATH: problem" on one line, the path's control characters escaped. A path
// too long for the buffer loses its beginning, never the problem, and never
// part of an escape.
bool FormatLoadError(const char* path, const char* problem, char* out, size_t outSize) {
  if (outSize == 0) return false;
  const size_t pathLength = std::strlen(path);
  const size_t fixed = std::strlen(problem) + 2;  // ": "
  size_t room = outSize - 1 > fixed ? outSize - 1 - fixed : 0;
  char shown[kMostShownBytes];
  size_t shownLength = 0;
  for (size_t i = 0; i < pathLength; ++i) shownLength += ShowByte(path[i], shown);
  size_t first = 0;
  size_t at = 0;
  if (shownLength > room) {
    static constexpr char kCut[] = "...";
    room = room > 3 ? room - 3 : 0;
    for (size_t i = 0; i < 3 && at < outSize - 1; ++i) out[at++] = kCut[i];
    first = pathLength;
    for (size_t kept = 0; first > 0; --first) {
      kept += ShowByte(path[first - 1], shown);
      if (kept > room) break;
    }
  }
  for (size_t i = first; i < pathLength; ++i) {
    const size_t length = ShowByte(path[i], shown);
    if (length > outSize - 1 - at) break;
    for (size_t k = 0; k < length; ++k) out[at++] = shown[k];
  }
  std::snprintf(out + at, outSize - at, ": %s", problem);
  return false;
}

// Finds the first vertex with an infinite or NaN coordinate: such a vertex
// would make the framing meaningless.
bool FindNonFiniteVertex(const MeshStore& mesh, uint32_t& index) {
  for (index = 0; index < mesh.vertexCount; ++index) {
    const Vector3& v = mesh.vertices[index];
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return true;
  }
  return false;
}

}  // namespace

bool LoadMeshBytes(const char* name, const uint8_t* data, size_t size, Scene& scene, char* error, size_t errorSize) {
  return LoadMeshBytesWithin(name, data, size, {kMaxUserVertices, kMaxUserFaces}, scene, error, errorSize);
}

bool LoadMeshBytesWithin(const char* name, const uint8_t* data, size_t size, MeshLimits limits, Scene& scene,
                         char* error, size_t errorSize) {
  MeshStore& mesh = scene.mesh;
  UseFixedMeshArrays(mesh);
  // The whole file is checked and counted first; the store is then sized to
  // it once, and the same walk fills it.
  MeshReadResult result = MeasureMesh3ds(data, size, limits);
  char problem[256];
  if (result.error != MeshReadError::kNone) {
    FormatMeshReadError(result, problem, sizeof problem);
    return FormatLoadError(name, problem, error, errorSize);
  }
  // Lights, cameras and empty meshes alone give a valid file with nothing to draw.
  if (result.faceCount == 0) return FormatLoadError(name, "no triangle mesh in the file", error, errorSize);
  if (!SizeMeshStore(mesh, result.vertexRoom, result.faceCount)) {
    std::snprintf(problem, sizeof problem, "not enough memory for a mesh of %u vertices and %u faces",
                  result.vertexCount, result.faceCount);
    return FormatLoadError(name, problem, error, errorSize);
  }
  result = ReadMesh3ds(data, size, mesh);
  if (result.error != MeshReadError::kNone) {  // cannot happen: the same bytes passed the same walk
    UseFixedMeshArrays(mesh);
    FormatMeshReadError(result, problem, sizeof problem);
    return FormatLoadError(name, problem, error, errorSize);
  }
  if (uint32_t bad; FindNonFiniteVertex(mesh, bad)) {
    UseFixedMeshArrays(mesh);
    std::snprintf(problem, sizeof problem, "vertex %u has a coordinate that is not a finite number", bad);
    return FormatLoadError(name, problem, error, errorSize);
  }
  TurnUpright(mesh);
  FrameLoadedMesh(mesh, scene.view);
  if (errorSize > 0) error[0] = '\0';
  return true;
}

bool LoadMeshFile(const char* path, Scene& scene, char* error, size_t errorSize) {
  UseFixedMeshArrays(scene.mesh);
  std::vector<uint8_t> bytes;
  char problem[256];
  const FileReadResult read = ReadFileBytes(path, kMaxMeshFileBytes, bytes);
  switch (read.status) {
    case FileReadStatus::kOk: break;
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
      std::snprintf(problem, sizeof problem, "not a regular file (%s), so it is not read", DescribeFileKind(read.kind));
      return FormatLoadError(path, problem, error, errorSize);
  }
  return LoadMeshBytes(path, bytes.data(), bytes.size(), scene, error, errorSize);
}

void TurnUpright(MeshStore& mesh) {
  // The reader stores a file's (x, y, z) as (y, z, x); the file's x goes to
  // the right, its z up the screen (whose rows run down) and its y into it.
  for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
    const Vector3 read = mesh.vertices[i];
    mesh.vertices[i] = {read.z, -read.y, read.x};
  }
}

void FrameLoadedMesh(MeshStore& mesh, ViewSettings& view) {
  if (mesh.vertexCount == 0) return;
  Vector3 lo = mesh.vertices[0];
  Vector3 hi = lo;
  for (uint32_t i = 1; i < mesh.vertexCount; ++i) {
    const Vector3& v = mesh.vertices[i];
    lo = {std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z)};
    hi = {std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z)};
  }
  // The centre and every offset from it stay in extended precision, whose
  // range holds any sum of floats, so that none of them overflows or loses
  // bits to underflow: scaled by a power of two, the file gives the same
  // numbers scaled by the same power.
  const Extended cx = (static_cast<Extended>(lo.x) + hi.x) / 2;
  const Extended cy = (static_cast<Extended>(lo.y) + hi.y) / 2;
  const Extended cz = (static_cast<Extended>(lo.z) + hi.z) / 2;
  Extended largest = 0;
  for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
    const Vector3& v = mesh.vertices[i];
    largest = LargerOf(largest,
                       LargerOf(AbsoluteValue(v.x - cx), LargerOf(AbsoluteValue(v.y - cy), AbsoluteValue(v.z - cz))));
  }
  // Fixed units: the offsets are scaled by the power of two that brings the
  // largest into [1, 2), exactly, and rounded once where they are stored.
  // Whatever units the file used, the rest of the start-up and every frame
  // see the same floats, none of them near the ends of the float range.
  const int unitExponent = largest > 0 ? ExponentOf(largest) : 0;
  Extended radiusSquared = 0;
  for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
    Vector3& v = mesh.vertices[i];
    v = {StoreFloat(ScaleByPowerOfTwo(v.x - cx, -unitExponent)), StoreFloat(ScaleByPowerOfTwo(v.y - cy, -unitExponent)),
         StoreFloat(ScaleByPowerOfTwo(v.z - cz, -unitExponent))};
    const Extended x = v.x, y = v.y, z = v.z;
    const Extended d = x * x + (y * y + z * z);
    if (d > radiusSquared) radiusSquared = d;
  }
  // The turn about X and then Y keeps every vertex at its distance from the
  // origin, so the sphere bounds every frame's picture.
  const Extended radius = SquareRoot(radiusSquared);
  if (!(radius > 0)) return;  // one point: any scale shows it the same
  view.scale = StoreFloat(kFramedRadiusPixels / radius);
}
