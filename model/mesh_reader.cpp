#include "model/mesh_reader.h"

#include <cstdio>
#include <cstring>

#include "assets/embedded_mesh.h"

namespace {

constexpr uint16_t kMainChunk = 0x4D4D;
constexpr uint16_t kEditorChunk = 0x3D3D;
constexpr uint16_t kObjectChunk = 0x4000;
constexpr uint16_t kTriangleMeshChunk = 0x4100;
constexpr uint16_t kVertexListChunk = 0x4110;
constexpr uint16_t kFaceListChunk = 0x4120;

constexpr size_t kHeaderSize = 6;  // u16 id, u32 length (header included)
constexpr size_t kListHeader = 8;  // chunk header, then the u16 record count
constexpr size_t kVertexRecord = 12;
constexpr size_t kFaceRecord = 8;  // three indices and a flags word

uint16_t ReadU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
uint32_t ReadU32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}
float ReadF32(const uint8_t* at) {
  const uint32_t bits = ReadU32(at);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// A chunk the walk has entered: where its header is and where it ends. The
// deepest nesting is main, editor, object, triangle mesh, face list.
struct OpenChunk {
  uint16_t id;
  size_t start;
  size_t end;  // as stated; may lie past the data when the file is cut short
};
constexpr int kMaxDepth = 5;

struct ChunkHeader {
  uint16_t id;
  size_t length;
};

enum class Seek { kFound, kAbsent, kFailed };

// One read: the position p, the chunks enclosing it, the vertex base and the
// counts so far. Without a store the walk only counts and checks. Every
// length is compared by subtraction from an end, so no sum can wrap (size_t
// is 32 bits on the Windows build).
struct Walk {
  const uint8_t* data;
  size_t size;
  MeshStore* mesh;
  MeshLimits limits;
  MeshReadResult& result;
  size_t p = 0;
  OpenChunk open[kMaxDepth] = {};
  int depth = 0;
  uint32_t vertexBase = 0;
  uint32_t vertexCount = 0;
  uint32_t faceCount = 0;
  uint32_t vertexRoom = 0;
};

bool Fail(Walk& w, MeshReadError error, uint16_t id, size_t offset, size_t length, size_t limit) {
  w.result.error = error;
  w.result.chunkId = id;
  w.result.offset = static_cast<uint32_t>(offset);
  w.result.length = static_cast<uint32_t>(length);
  w.result.limit = static_cast<uint32_t>(limit);
  return false;
}

const OpenChunk& Parent(const Walk& w) { return w.open[w.depth - 1]; }

// Reads the header at p, which must lie inside the innermost open chunk. A
// length below 6 would never move the walk on; one past the parent's end
// would leave the tree. Only the header itself must be inside the data here:
// whether the chunk's body is there is checked where it is used.
bool ReadHeader(Walk& w, ChunkHeader& h) {
  const OpenChunk& parent = Parent(w);
  if (w.size - w.p < kHeaderSize && parent.end > w.size)
    return Fail(w, MeshReadError::kTruncated, parent.id, parent.start, parent.end - parent.start, w.size);
  if (parent.end - w.p < kHeaderSize)
    return Fail(w, MeshReadError::kStrayBytes, parent.id, parent.start, parent.end - parent.start, w.p);
  h.id = ReadU16(w.data + w.p);
  h.length = ReadU32(w.data + w.p + 2);
  if (h.length < kHeaderSize || h.length > parent.end - w.p)
    return Fail(w, MeshReadError::kBadChunkLength, h.id, w.p, h.length, parent.end);
  return true;
}

bool Skip(Walk& w, const ChunkHeader& h) {
  if (h.length > w.size - w.p) return Fail(w, MeshReadError::kTruncated, h.id, w.p, h.length, w.size);
  w.p += h.length;
  return true;
}

void Enter(Walk& w, const ChunkHeader& h) {
  w.open[w.depth++] = {h.id, w.p, w.p + h.length};
  w.p += kHeaderSize;
}

// Moves p from child to child of the innermost open chunk until one has the
// id; p is then at its header.
Seek FindChild(Walk& w, uint16_t id, ChunkHeader& h) {
  while (w.p != Parent(w).end) {
    if (!ReadHeader(w, h)) return Seek::kFailed;
    if (h.id == id) return Seek::kFound;
    if (!Skip(w, h)) return Seek::kFailed;
  }
  return Seek::kAbsent;
}

// The vertex list at p: its records become (y, z, x), appended to the store.
bool ReadVertexList(Walk& w, const ChunkHeader& h, uint16_t& n) {
  if (h.length > w.size - w.p) return Fail(w, MeshReadError::kTruncated, h.id, w.p, h.length, w.size);
  n = h.length >= kListHeader ? ReadU16(w.data + w.p + 6) : 0;
  if (h.length < kListHeader || (h.length - kListHeader) / kVertexRecord < n) {
    Fail(w, MeshReadError::kListTooShort, h.id, w.p, h.length, 0);
    w.result.count = n;
    return false;
  }
  // Both counts stay far below 2^32: a list holds at most 65,535 records.
  const uint32_t total = w.vertexCount + n;
  if (total > w.limits.vertices) {
    Fail(w, MeshReadError::kTooManyVertices, h.id, w.p, h.length, w.limits.vertices);
    w.result.count = total;
    return false;
  }
  if (w.mesh) {
    const uint8_t* record = w.data + w.p + kListHeader;
    Vector3* out = w.mesh->vertices + w.vertexCount;
    for (uint16_t i = 0; i < n; ++i, record += kVertexRecord) {
      // The file's y becomes x, its z becomes y and its x becomes z: a cyclic
      // exchange, so the faces keep their handedness.
      out[i] = {ReadF32(record + 4), ReadF32(record + 8), ReadF32(record)};
    }
  }
  w.vertexCount = total;
  if (total > w.vertexRoom) w.vertexRoom = total;
  w.p += h.length;
  return true;
}

// The face list at p, its indices raised by the vertex base. p ends just past
// the records, inside the face list, which stays open: the object search goes
// on from there over the chunks nested in it.
bool ReadFaceList(Walk& w, const ChunkHeader& h, uint16_t n) {
  const size_t start = w.p;
  if (h.length < kListHeader) return Fail(w, MeshReadError::kListTooShort, h.id, start, h.length, 0);
  if (w.size - start < kListHeader) return Fail(w, MeshReadError::kTruncated, h.id, start, h.length, w.size);
  const uint16_t m = ReadU16(w.data + start + 6);
  if ((h.length - kListHeader) / kFaceRecord < m) {
    Fail(w, MeshReadError::kListTooShort, h.id, start, h.length, 0);
    w.result.count = m;
    return false;
  }
  if ((w.size - start - kListHeader) / kFaceRecord < m)
    return Fail(w, MeshReadError::kTruncated, h.id, start, h.length, w.size);
  const uint32_t total = w.faceCount + m;
  if (total > w.limits.faces) {
    Fail(w, MeshReadError::kTooManyFaces, h.id, start, h.length, w.limits.faces);
    w.result.count = total;
    return false;
  }
  const uint8_t* record = w.data + start + kListHeader;
  Face* out = w.mesh ? w.mesh->faces + w.faceCount : nullptr;
  for (uint16_t i = 0; i < m; ++i, record += kFaceRecord) {
    const uint16_t index[3] = {ReadU16(record), ReadU16(record + 2), ReadU16(record + 4)};
    for (uint16_t v : index) {
      if (v >= n) {
        Fail(w, MeshReadError::kBadFaceIndex, h.id, start, h.length, 0);
        w.result.faceIndex = i;
        w.result.vertexIndex = v;
        w.result.count = n;
        return false;
      }
    }
    if (out) out[i] = {index[0] + w.vertexBase, index[1] + w.vertexBase, index[2] + w.vertexBase};
  }
  w.faceCount = total;
  Enter(w, h);
  w.p = start + kListHeader + size_t{m} * kFaceRecord;
  return true;
}

// The triangle mesh chunk is open and p is at its first child. A mesh without
// a vertex list (an empty 0x4100 chunk) or without a face list adds nothing.
bool ReadTriangleMesh(Walk& w) {
  const size_t firstChild = w.p;
  ChunkHeader h;
  Seek found = FindChild(w, kVertexListChunk, h);
  if (found != Seek::kFound) return found == Seek::kAbsent;
  uint16_t n = 0;
  if (!ReadVertexList(w, h, n)) return false;
  // Chunks between the vertex list and the face list are passed over; a face
  // list written before the vertex list is found by a second look.
  found = FindChild(w, kFaceListChunk, h);
  if (found == Seek::kAbsent) {
    w.p = firstChild;
    found = FindChild(w, kFaceListChunk, h);
  }
  if (found == Seek::kFailed) return false;
  if (found == Seek::kAbsent) {
    w.vertexCount -= n;
    return true;
  }
  if (!ReadFaceList(w, h, n)) return false;
  w.vertexBase += n;
  ++w.result.objectsRead;
  return true;
}

// The named object at p: its name, then its triangle mesh if it has one
// (lights and cameras have none and are passed over).
bool ReadObject(Walk& w, const ChunkHeader& h) {
  Enter(w, h);
  const OpenChunk object = Parent(w);
  const size_t nameEnd = object.end < w.size ? object.end : w.size;
  const void* zero = std::memchr(w.data + w.p, 0, nameEnd - w.p);
  if (!zero) {
    if (nameEnd == w.size && object.end != w.size)
      return Fail(w, MeshReadError::kTruncated, object.id, object.start, object.end - object.start, w.size);
    return Fail(w, MeshReadError::kUnterminatedName, object.id, object.start, object.end - object.start, 0);
  }
  w.p = static_cast<size_t>(static_cast<const uint8_t*>(zero) - w.data) + 1;
  ChunkHeader mesh;
  const Seek found = FindChild(w, kTriangleMeshChunk, mesh);
  if (found != Seek::kFound) return found == Seek::kAbsent;
  Enter(w, mesh);
  return ReadTriangleMesh(w);
}

// From p on, chunk after chunk, until the main chunk ends: every named object
// in an editor chunk (the first or any later one) or directly in the main
// chunk, before or after an editor, is read, in file order. Entered chunks
// are left when p reaches their end, so after a face list the walk passes
// over what is nested in it, the rest of its mesh and object, and whatever
// follows.
bool ReadObjects(Walk& w) {
  for (;;) {
    while (w.depth > 0 && w.p == Parent(w).end) --w.depth;
    if (w.depth == 0) return true;  // at the end of the main chunk
    ChunkHeader h;
    if (!ReadHeader(w, h)) return false;
    const uint16_t parent = Parent(w).id;
    if (h.id == kObjectChunk && (parent == kEditorChunk || parent == kMainChunk)) {
      if (!ReadObject(w, h)) return false;
    } else if (h.id == kEditorChunk && parent == kMainChunk) {
      Enter(w, h);  // a cut inside it is found at the child it cuts
    } else if (!Skip(w, h)) {
      return false;
    }
  }
}

bool ReadFile(Walk& w) {
  if (w.size < kHeaderSize) return Fail(w, MeshReadError::kNotA3ds, 0, 0, 0, w.size);
  const ChunkHeader main = {ReadU16(w.data), ReadU32(w.data + 2)};
  if (main.id != kMainChunk) return Fail(w, MeshReadError::kNotA3ds, main.id, 0, main.length, w.size);
  if (main.length < kHeaderSize) return Fail(w, MeshReadError::kBadChunkLength, main.id, 0, main.length, w.size);
  Enter(w, main);
  return ReadObjects(w);
}

}  // namespace

MeshReadResult ReadMesh3ds(const uint8_t* data, size_t size, MeshStore& mesh) {
  MeshReadResult result;
  Walk w{data, size, &mesh, {mesh.vertexCapacity, mesh.faceCapacity}, result};
  const bool read = ReadFile(w);
  mesh.vertexCount = read ? w.vertexCount : 0;
  mesh.faceCount = read ? w.faceCount : 0;
  // The terminator fills the first two indices of the slot after the last
  // face; the third index of that slot is not part of it.
  mesh.faces[mesh.faceCount].a = kFaceTerminatorIndex;
  mesh.faces[mesh.faceCount].b = kFaceTerminatorIndex;
  result.vertexCount = mesh.vertexCount;
  result.faceCount = mesh.faceCount;
  result.vertexRoom = read ? w.vertexRoom : 0;
  return result;
}

MeshReadResult MeasureMesh3ds(const uint8_t* data, size_t size, MeshLimits limits) {
  MeshReadResult result;
  Walk w{data, size, nullptr, limits, result};
  if (ReadFile(w)) {
    result.vertexCount = w.vertexCount;
    result.faceCount = w.faceCount;
    result.vertexRoom = w.vertexRoom;
  }
  return result;
}

void LoadEmbeddedMesh(MeshStore& mesh) {
  UseFixedMeshArrays(mesh);
  ReadMesh3ds(kTorusKnot3ds, kTorusKnot3dsSize, mesh);
}

void FormatMeshReadError(const MeshReadResult& r, char* out, size_t outSize) {
  if (outSize == 0) return;
  const unsigned id = r.chunkId;
  const bool vertices = r.chunkId == kVertexListChunk;
  switch (r.error) {
    case MeshReadError::kNone: out[0] = '\0'; break;
    case MeshReadError::kNotA3ds:
      if (r.limit < kHeaderSize)
        std::snprintf(out, outSize, "not a 3DS file (only %u bytes)", r.limit);
      else
        std::snprintf(out, outSize, "not a 3DS file (first chunk id 0x%04X)", id);
      break;
    case MeshReadError::kTruncated:
      std::snprintf(out, outSize, "truncated chunk 0x%04X at offset %u (length %u, the data ends at %u)", id, r.offset,
                    r.length, r.limit);
      break;
    case MeshReadError::kBadChunkLength:
      if (r.length < kHeaderSize)
        std::snprintf(out, outSize, "chunk 0x%04X at offset %u has length %u, less than its 6-byte header", id,
                      r.offset, r.length);
      else
        std::snprintf(out, outSize, "chunk 0x%04X at offset %u has length %u, past the end of its parent at %u", id,
                      r.offset, r.length, r.limit);
      break;
    case MeshReadError::kStrayBytes:
      std::snprintf(out, outSize, "chunk 0x%04X at offset %u ends in %u bytes that hold no chunk, from offset %u", id,
                    r.offset, r.offset + r.length - r.limit, r.limit);
      break;
    case MeshReadError::kUnterminatedName:
      std::snprintf(out, outSize, "the name of object chunk 0x%04X at offset %u has no 0 byte", id, r.offset);
      break;
    case MeshReadError::kListTooShort:
      std::snprintf(out, outSize, "chunk 0x%04X at offset %u (length %u) is too short for %u %s", id, r.offset,
                    r.length, r.count, vertices ? "vertices" : "faces");
      break;
    case MeshReadError::kTooManyVertices:
      std::snprintf(out, outSize, "mesh has more than %u vertices (%u with chunk 0x%04X at offset %u)", r.limit,
                    r.count, id, r.offset);
      break;
    case MeshReadError::kTooManyFaces:
      std::snprintf(out, outSize, "mesh has more than %u faces (%u with chunk 0x%04X at offset %u)", r.limit, r.count,
                    id, r.offset);
      break;
    case MeshReadError::kBadFaceIndex:
      std::snprintf(out, outSize, "face %u uses vertex %u, but the mesh has %u vertices (chunk 0x%04X at offset %u)",
                    r.faceIndex, r.vertexIndex, r.count, id, r.offset);
      break;
  }
}
