#pragma once
// The 3DS chunk reader: the embedded knot, and a user's file.
#include <cstddef>
#include <cstdint>

#include "scene/state.h"

// Reads the embedded knot into the store's fixed arrays; it cannot fail.
void LoadEmbeddedMesh(MeshStore& mesh);

// The most vertices and faces, all objects together, that a read accepts.
struct MeshLimits {
  uint32_t vertices;
  uint32_t faces;
};

enum class MeshReadError : uint8_t {
  kNone,
  kNotA3ds,           // fewer than 6 bytes, or the first chunk is not 0x4D4D
  kTruncated,         // chunk `chunkId` at `offset` (length `length`) runs past the data's end `limit`
  kBadChunkLength,    // length below 6, or past the end of its parent at `limit`
  kStrayBytes,        // chunk `chunkId` at `offset` ends in fewer than 6 bytes from `limit` on
  kUnterminatedName,  // the object name in chunk `offset` has no 0 byte
  kListTooShort,      // list `chunkId` at `offset` of length `length` cannot hold its `count` records
  kTooManyVertices,   // the joint mesh would have `count` vertices, more than `limit`
  kTooManyFaces,      // the joint mesh would have `count` faces, more than `limit`
  kBadFaceIndex,      // face `faceIndex` of its list names vertex `vertexIndex`, the list has `count`
};

// What a read did, enough for a one-line message (FormatMeshReadError).
struct MeshReadResult {
  MeshReadError error = MeshReadError::kNone;
  uint16_t chunkId = 0;
  uint32_t offset = 0;  // of the chunk (or face record) at fault
  uint32_t length = 0;  // that chunk's stated length
  uint32_t limit = 0;   // the end or capacity it broke
  uint32_t count = 0;
  uint32_t faceIndex = 0;
  uint32_t vertexIndex = 0;
  uint16_t objectsRead = 0;  // triangle meshes joined into the store
  uint32_t vertexCount = 0;  // of the joint mesh; 0 after an error
  uint32_t faceCount = 0;
  // The most vertices held at once: a mesh without faces is read, then dropped.
  uint32_t vertexRoom = 0;
};

// Walks a 3DS file in [data, data + size) and joins the vertex and face lists
// of all its named triangle meshes into `mesh`, each mesh's face indices
// raised by the vertices read before it, and ends the face list with the
// terminator. It reads no byte outside the range and writes nothing past the
// store's capacities, which are the limits. Objects that are not triangle
// meshes (lights, cameras), and meshes without a vertex or a face list, are
// skipped. On any error the store holds the empty mesh (both counts 0, the
// terminator at face 0); read into a spare store to keep a mesh that is
// already loaded.
MeshReadResult ReadMesh3ds(const uint8_t* data, size_t size, MeshStore& mesh);

// The same walk and checks without a store, within `limits`: the room a
// store needs (vertexRoom and faceCount, for SizeMeshStore) for ReadMesh3ds
// to read the same bytes.
MeshReadResult MeasureMesh3ds(const uint8_t* data, size_t size, MeshLimits limits);

// One line saying what went wrong ("" for kNone); never longer than outSize - 1.
void FormatMeshReadError(const MeshReadResult& result, char* out, size_t outSize);
