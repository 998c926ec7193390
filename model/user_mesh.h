#pragma once
// A model from the user's 3DS file in place of the embedded knot: read,
// checked, then centred and framed once, before anything is derived from it.
#include <cstddef>
#include <cstdint>

#include "model/mesh_reader.h"
#include "scene/state.h"

// A mesh at the store's limits takes about 20 MiB of a file; the rest of a
// real file is materials and animation. The bound only keeps a wrong file (a
// disk image, a device) from being read without end.
constexpr size_t kMaxMeshFileBytes = size_t{64} << 20;  // 64 MiB

// Framing: the model's bounding sphere about the turning point, times the
// scale, is 0.45 of the window height. The model then stays 405 pixels across
// whichever way it turns, with 22.5 pixels to spare above and below.
constexpr double kFramedRadiusPixels = 0.45 * kScreenHeight;  // 202.5 exactly

// Enough for any message with a path shortened to fit (FormatLoadError).
constexpr size_t kLoadErrorSize = 512;

// Reads the file at `path`, opened as given, into scene.mesh, sized to it,
// turns it upright and frames it (TurnUpright, FrameLoadedMesh, which sets
// scene.view.scale). Returns false and leaves the empty mesh (both counts 0,
// the fixed arrays) when the file cannot be read, is over kMaxMeshFileBytes,
// is not a well-formed 3DS file within kMaxUserVertices and kMaxUserFaces,
// holds no triangle, has a coordinate that is not a finite number, or its
// store cannot be had; `error` then holds one line "PATH: what is wrong".
bool LoadMeshFile(const char* path, Scene& scene, char* error, size_t errorSize);

// The same for bytes already in memory; `name` stands for the file in the message.
bool LoadMeshBytes(const char* name, const uint8_t* data, size_t size, Scene& scene, char* error, size_t errorSize);

// LoadMeshBytes with other limits than the user limits (at most those), so
// that the refusals at a limit can be reached with small files.
bool LoadMeshBytesWithin(const char* name, const uint8_t* data, size_t size, MeshLimits limits, Scene& scene,
                         char* error, size_t errorSize);

// Turns a mesh as read into the view of it from the front: the file's x axis
// to the right of the screen, its z axis up, its y axis into the screen. A
// proper rotation (no mirror image), exact.
void TurnUpright(MeshStore& mesh);

// Moves the centre of the vertices' bounding box (every vertex counts, used by
// a face or not) to the origin, about which the frame turns, scales the model
// by a power of two to fixed units (its largest offset from the centre in
// [1, 2)), and sets `scale` so that the farthest vertex lies
// kFramedRadiusPixels from the window's centre. Keeps the scale as it is when
// all vertices are at one point.
void FrameLoadedMesh(MeshStore& mesh, ViewSettings& view);
