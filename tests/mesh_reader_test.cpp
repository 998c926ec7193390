// The 3DS reader: the walk over the embedded knot, files of several objects,
// and damaged or oversized data, which must be refused without reading or
// writing out of bounds (the sanitizer build checks the bounds).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "assets/embedded_mesh.h"
#include "model/mesh_reader.h"
#include "tools/lib/chunk_writer.h"
#include "sample_files.h"

namespace {

// Offsets of chunks in the embedded knot.
constexpr size_t kObjectAt = 42;
constexpr size_t kObjectLength = 53535;
constexpr size_t kVertexListAt = 65;
constexpr size_t kFaceListAt = 19003;
constexpr size_t kSmoothingAt = 42051;
constexpr size_t kKeyframerAt = 53577;

std::vector<uint8_t> Knot() { return {kTorusKnot3ds, kTorusKnot3ds + kTorusKnot3dsSize}; }

void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  PutU16(b, at, static_cast<uint16_t>(v));
  PutU16(b, at + 2, static_cast<uint16_t>(v >> 16));
}
float FileFloat(size_t at) {
  float f;
  std::memcpy(&f, kTorusKnot3ds + at, 4);
  return f;
}
uint16_t FileU16(size_t at) { return static_cast<uint16_t>(kTorusKnot3ds[at] | kTorusKnot3ds[at + 1] << 8); }

// Builds small chunk trees for the cases the knot does not cover.
struct FileBuilder : ChunkWriter {
  // A vertex list of n points (i, 2i, 3i + 0.5) and a face list.
  void VertexList(uint16_t n) {
    const size_t list = Open(0x4110);
    U16(n);
    for (uint16_t i = 0; i < n; ++i) {
      F32(float(i));
      F32(float(2 * i));
      F32(float(3 * i) + 0.5f);
    }
    Close(list);
  }
  void FaceList(const std::vector<Face>& faces) {
    const size_t list = Open(0x4120);
    U16(static_cast<uint16_t>(faces.size()));
    for (const Face& f : faces) {
      U16(static_cast<uint16_t>(f.a));
      U16(static_cast<uint16_t>(f.b));
      U16(static_cast<uint16_t>(f.c));
      U16(7);
    }
    Close(list);
  }
  void Mesh(const char* name, uint16_t vertices, const std::vector<Face>& faces) {
    const size_t object = Open(0x4000);
    Name(name);
    const size_t mesh = Open(0x4100);
    VertexList(vertices);
    FaceList(faces);
    Close(mesh);
    Close(object);
  }
};

// A main chunk and an editor chunk around what `body` writes.
template <typename Body>
std::vector<uint8_t> Scene3ds(Body body) {
  FileBuilder b;
  const size_t main = b.Open(0x4D4D);
  const size_t editor = b.Open(0x3D3D);
  body(b);
  b.Close(editor);
  b.Close(main);
  return b.bytes;
}

// Reads from a heap block of exactly the data's size, so that any read past
// its end is caught by the address sanitizer.
MeshReadResult Read(const std::vector<uint8_t>& data, MeshStore& mesh, size_t size = SIZE_MAX) {
  if (size == SIZE_MAX) size = data.size();
  std::unique_ptr<uint8_t[]> block(new uint8_t[size ? size : 1]);
  std::memcpy(block.get(), data.data(), size);
  return ReadMesh3ds(block.get(), size, mesh);
}

std::string Message(const MeshReadResult& r) {
  char text[160];
  FormatMeshReadError(r, text, sizeof text);
  return text;
}

void ExpectEmpty(const MeshStore& mesh) {
  EXPECT_EQ(mesh.vertexCount, 0);
  EXPECT_EQ(mesh.faceCount, 0);
  EXPECT_EQ(mesh.faces[0].a, kFaceTerminatorIndex);
  EXPECT_EQ(mesh.faces[0].b, kFaceTerminatorIndex);
}

std::unique_ptr<MeshStore> DirtyStore() {
  auto mesh = std::make_unique<MeshStore>();
  std::memset(static_cast<void*>(&mesh->fixed), 0xAB, sizeof mesh->fixed);
  return mesh;
}

TEST(MeshReaderTest, EmbeddedKnotGivesTheListedMesh) {
  auto mesh = DirtyStore();
  LoadEmbeddedMesh(*mesh);
  ASSERT_EQ(mesh->vertexCount, 1573);
  ASSERT_EQ(mesh->faceCount, 2880);
  const Face expected[][2] = {
      {{0, 13, 14}, mesh->faces[0]}, {{1558, 11, 0}, mesh->faces[2878]}, {{1558, 0, 1547}, mesh->faces[2879]}};
  for (const auto& [want, got] : expected) {
    EXPECT_EQ(got.a, want.a);
    EXPECT_EQ(got.b, want.b);
    EXPECT_EQ(got.c, want.c);
  }
  EXPECT_EQ(mesh->faces[2880].a, kFaceTerminatorIndex);
  EXPECT_EQ(mesh->faces[2880].b, kFaceTerminatorIndex);
  EXPECT_NEAR(mesh->vertices[0].x, -2.08192f, 0.001f);
  EXPECT_NEAR(mesh->vertices[0].y, 32.36514f, 0.001f);
  EXPECT_NEAR(mesh->vertices[0].z, 56.25902f, 0.001f);

  // Every vertex is the file's (x, y, z) stored as (y, z, x), bit for bit,
  // and every face is the file's record without its flags.
  for (int i = 0; i < 1573; ++i) {
    const size_t at = kVertexListAt + 8 + 12 * size_t(i);
    ASSERT_EQ(mesh->vertices[i].x, FileFloat(at + 4)) << i;
    ASSERT_EQ(mesh->vertices[i].y, FileFloat(at + 8)) << i;
    ASSERT_EQ(mesh->vertices[i].z, FileFloat(at)) << i;
  }
  for (int j = 0; j < 2880; ++j) {
    const size_t at = kFaceListAt + 8 + 8 * size_t(j);
    ASSERT_EQ(mesh->faces[j].a, FileU16(at)) << j;
    ASSERT_EQ(mesh->faces[j].b, FileU16(at + 2)) << j;
    ASSERT_EQ(mesh->faces[j].c, FileU16(at + 4)) << j;
  }
}

TEST(MeshReaderTest, WalkPassesTheNestedChunksAndStopsAtTheMainChunkEnd) {
  auto mesh = DirtyStore();
  std::vector<uint8_t> knot = Knot();
  MeshReadResult r = Read(knot, *mesh);
  EXPECT_EQ(r.error, MeshReadError::kNone) << Message(r);
  EXPECT_EQ(r.objectsRead, 1);

  // A second copy of the object after the main chunk is not read.
  std::vector<uint8_t> longer = knot;
  longer.insert(longer.end(), kTorusKnot3ds + kObjectAt, kTorusKnot3ds + kObjectAt + kObjectLength);
  r = Read(longer, *mesh);
  EXPECT_EQ(r.error, MeshReadError::kNone) << Message(r);
  EXPECT_EQ(mesh->vertexCount, 1573);
  EXPECT_EQ(mesh->faceCount, 2880);

  // The walk does step over the smoothing groups in the face list and over
  // the keyframer: a broken length there is seen.
  for (size_t at : {kSmoothingAt, kKeyframerAt}) {
    std::vector<uint8_t> broken = knot;
    PutU32(broken, at + 2, FileU16(at + 2) + 1u);
    r = Read(broken, *mesh);
    EXPECT_EQ(r.error, MeshReadError::kBadChunkLength) << at;
    EXPECT_EQ(r.offset, at);
    ExpectEmpty(*mesh);
  }

  // Without the keyframer the mesh is the same.
  PutU32(knot, 2, kKeyframerAt);
  r = Read(knot, *mesh, kKeyframerAt);
  EXPECT_EQ(r.error, MeshReadError::kNone) << Message(r);
  EXPECT_EQ(mesh->faceCount, 2880);
}

TEST(MeshReaderTest, SecondObjectFacesAreRaisedByTheFirstObjectsVertices) {
  auto mesh = DirtyStore();
  const std::vector<uint8_t> two = Scene3ds([](FileBuilder& b) {
    b.Mesh("first", 4, {{0, 1, 2}, {0, 2, 3}});
    b.Mesh("second", 3, {{2, 1, 0}});
  });
  const MeshReadResult r = Read(two, *mesh);
  ASSERT_EQ(r.error, MeshReadError::kNone) << Message(r);
  EXPECT_EQ(r.objectsRead, 2);
  ASSERT_EQ(mesh->vertexCount, 7);
  ASSERT_EQ(mesh->faceCount, 3);
  EXPECT_EQ(mesh->faces[2].a, 6);
  EXPECT_EQ(mesh->faces[2].b, 5);
  EXPECT_EQ(mesh->faces[2].c, 4);
  EXPECT_EQ(mesh->faces[3].a, kFaceTerminatorIndex);
  // Vertex 1 of the second object (file (1, 2, 3.5)) is stored at 4 + 1.
  EXPECT_EQ(mesh->vertices[5].x, 2.0f);
  EXPECT_EQ(mesh->vertices[5].y, 3.5f);
  EXPECT_EQ(mesh->vertices[5].z, 1.0f);

  // The knot's object twice in one editor: the copy's faces name its own vertices.
  const std::vector<uint8_t> knots = Scene3ds([](FileBuilder& b) {
    b.Raw(kTorusKnot3ds + kObjectAt, kObjectLength);
    b.Raw(kTorusKnot3ds + kObjectAt, kObjectLength);
  });
  ASSERT_EQ(Read(knots, *mesh).error, MeshReadError::kNone);
  ASSERT_EQ(mesh->vertexCount, 2 * 1573);
  ASSERT_EQ(mesh->faceCount, 2 * 2880);
  for (int j = 0; j < 2880; ++j) {
    ASSERT_EQ(mesh->faces[2880 + j].a, mesh->faces[j].a + 1573) << j;
    ASSERT_EQ(mesh->faces[2880 + j].c, mesh->faces[j].c + 1573) << j;
  }
  EXPECT_EQ(mesh->vertices[1573].x, mesh->vertices[0].x);
}

// Where an object stands among the main chunk's children does not matter:
// in the first editor, a later editor, or the main chunk itself before or
// after an editor, it is read, in file order. An editor nested in an object
// or in another editor is not a scene and is passed over. Each case's objects
// have 3, 4 and 5 vertices in file order; `read` says which are read.
TEST(MeshReaderTest, ObjectsAreReadWhereverTheyStandInTheMainChunk) {
  enum Place { kFirstEditor, kSecondEditor, kMain, kNestedEditor };
  const struct {
    const char* name;
    std::vector<Place> places;  // one per object, in file order
    std::vector<bool> read;
  } cases[] = {
      {"one editor", {kFirstEditor, kFirstEditor}, {true, true}},
      {"two editors", {kFirstEditor, kSecondEditor}, {true, true}},
      {"second editor only", {kSecondEditor}, {true}},
      {"main before and after the editor", {kMain, kFirstEditor, kMain}, {true, true, true}},
      {"main only", {kMain}, {true}},
      {"nested editor", {kFirstEditor, kNestedEditor}, {true, false}},
  };
  for (const auto& c : cases) {
    FileBuilder b;
    const size_t main = b.Open(0x4D4D);
    b.Close(b.Open(0x0002));
    size_t editor = SIZE_MAX;
    int editorsOpened = 0;
    uint16_t vertices = 3;
    for (Place place : c.places) {
      const bool inEditor = place != kMain;
      const int wantedEditor = place == kSecondEditor ? 2 : 1;
      if (editor != SIZE_MAX && (!inEditor || editorsOpened != wantedEditor)) {
        b.Close(editor);
        editor = SIZE_MAX;
      }
      if (inEditor && editor == SIZE_MAX) {
        while (editorsOpened < wantedEditor) {
          editor = b.Open(0x3D3D);
          if (++editorsOpened < wantedEditor) {
            b.Close(editor);  // an empty first editor
            editor = SIZE_MAX;
          }
        }
      }
      size_t nested = SIZE_MAX;
      if (place == kNestedEditor) nested = b.Open(0x3D3D);
      b.Mesh("object", vertices, {{0, 1, 2}});
      if (nested != SIZE_MAX) b.Close(nested);
      ++vertices;
    }
    if (editor != SIZE_MAX) b.Close(editor);
    b.Close(b.Open(0xB000));
    b.Close(main);

    auto mesh = DirtyStore();
    const MeshReadResult r = Read(b.bytes, *mesh);
    ASSERT_EQ(r.error, MeshReadError::kNone) << c.name << ": " << Message(r);
    int expectedVertices = 0;
    std::vector<int> bases;
    for (size_t i = 0; i < c.read.size(); ++i) {
      if (!c.read[i]) continue;
      bases.push_back(expectedVertices);
      expectedVertices += 3 + int(i);
    }
    EXPECT_EQ(r.objectsRead, bases.size()) << c.name;
    EXPECT_EQ(mesh->vertexCount, expectedVertices) << c.name;
    ASSERT_EQ(mesh->faceCount, int(bases.size())) << c.name;
    for (size_t j = 0; j < bases.size(); ++j) EXPECT_EQ(mesh->faces[j].a, bases[j]) << c.name << " face " << j;
  }
}

// Lights, cameras, empty meshes and meshes without faces add nothing; a face
// list written before its vertex list is still read; the base counts only
// what was read.
TEST(MeshReaderTest, ObjectsWithoutATriangleMeshAreSkipped) {
  auto mesh = DirtyStore();
  const std::vector<uint8_t> data = Scene3ds([](FileBuilder& b) {
    for (uint16_t kind : {uint16_t{0x4600}, uint16_t{0x4700}}) {  // a light, a camera
      const size_t object = b.Open(0x4000);
      b.Name("not a mesh");
      const size_t inner = b.Open(kind);
      for (int i = 0; i < 8; ++i) b.F32(1.0f);
      b.Close(inner);
      b.Close(object);
    }
    const size_t empty = b.Open(0x4000);
    b.Name("empty");
    b.Close(b.Open(0x4100));
    b.Close(empty);
    const size_t pointsOnly = b.Open(0x4000);
    b.Name("points");
    const size_t points = b.Open(0x4100);
    b.VertexList(5);
    b.Close(points);
    b.Close(pointsOnly);
    b.Mesh("real", 3, {{0, 1, 2}});
    const size_t reversed = b.Open(0x4000);
    b.Name("faces first");
    const size_t mesh2 = b.Open(0x4100);
    b.FaceList({{1, 0, 2}});
    b.VertexList(3);
    b.Close(mesh2);
    b.Close(reversed);
  });
  const MeshReadResult r = Read(data, *mesh);
  ASSERT_EQ(r.error, MeshReadError::kNone) << Message(r);
  EXPECT_EQ(r.objectsRead, 2);
  EXPECT_EQ(mesh->vertexCount, 6);
  ASSERT_EQ(mesh->faceCount, 2);
  EXPECT_EQ(mesh->faces[0].a, 0);
  EXPECT_EQ(mesh->faces[1].a, 4);
  EXPECT_EQ(mesh->faces[1].b, 3);
  EXPECT_EQ(mesh->faces[1].c, 5);
}

TEST(MeshReaderTest, DataWithoutAMeshGivesTheEmptyMesh) {
  auto mesh = DirtyStore();
  std::vector<uint8_t> knot = Knot();
  PutU16(knot, 0, 0x1234);
  MeshReadResult r = Read(knot, *mesh);
  EXPECT_EQ(r.error, MeshReadError::kNotA3ds);
  EXPECT_EQ(Message(r), "not a 3DS file (first chunk id 0x1234)");
  ExpectEmpty(*mesh);

  r = Read(Knot(), *mesh, 3);
  EXPECT_EQ(Message(r), "not a 3DS file (only 3 bytes)");
  ExpectEmpty(*mesh);

  // A main chunk with no editor, and an editor with no object, are read
  // without complaint and give no mesh.
  FileBuilder bare;
  const size_t main = bare.Open(0x4D4D);
  bare.Close(bare.Open(0x0002));
  bare.Close(main);
  for (const std::vector<uint8_t>& data : {bare.bytes, Scene3ds([](FileBuilder& b) { b.Close(b.Open(0x3D3E)); })}) {
    mesh = DirtyStore();
    r = Read(data, *mesh);
    EXPECT_EQ(r.error, MeshReadError::kNone) << Message(r);
    ExpectEmpty(*mesh);
  }
}

// The knot cut short at many places: always refused, naming the innermost
// chunk that the cut goes through.
TEST(MeshReaderTest, TruncatedKnotIsRefused) {
  const struct {
    size_t size;
    MeshReadError error;
    uint16_t chunk;
    size_t offset;
  } cases[] = {
      {0, MeshReadError::kNotA3ds, 0, 0},
      {5, MeshReadError::kNotA3ds, 0, 0},
      {6, MeshReadError::kTruncated, 0x4D4D, 0},
      {10, MeshReadError::kTruncated, 0x4D4D, 0},
      {14, MeshReadError::kTruncated, 0x0002, 6},
      {20, MeshReadError::kTruncated, 0x4D4D, 0},
      {30, MeshReadError::kTruncated, 0x3D3E, 22},
      {45, MeshReadError::kTruncated, 0x3D3D, 16},
      {50, MeshReadError::kTruncated, 0x4000, 42},
      {60, MeshReadError::kTruncated, 0x4000, 42},
      {70, MeshReadError::kTruncated, 0x4100, 59},
      {1234, MeshReadError::kTruncated, 0x4110, kVertexListAt},
      {18948, MeshReadError::kTruncated, 0x4110, kVertexListAt},
      {18952, MeshReadError::kTruncated, 0x4100, 59},
      {18960, MeshReadError::kTruncated, 0x4160, 18949},
      {19010, MeshReadError::kTruncated, 0x4120, kFaceListAt},
      {30000, MeshReadError::kTruncated, 0x4120, kFaceListAt},
      {kSmoothingAt, MeshReadError::kTruncated, 0x4120, kFaceListAt},
      {kSmoothingAt + 100, MeshReadError::kTruncated, 0x4150, kSmoothingAt},
      {kKeyframerAt, MeshReadError::kTruncated, 0x4D4D, 0},
      {kKeyframerAt + 30, MeshReadError::kTruncated, 0xB000, kKeyframerAt},
      {53800, MeshReadError::kTruncated, 0xB000, kKeyframerAt},
  };
  const std::vector<uint8_t> knot = Knot();
  auto mesh = DirtyStore();
  for (const auto& c : cases) {
    const MeshReadResult r = Read(knot, *mesh, c.size);
    EXPECT_EQ(r.error, c.error) << "cut at " << c.size << ": " << Message(r);
    EXPECT_EQ(r.chunkId, c.chunk) << "cut at " << c.size << ": " << Message(r);
    EXPECT_EQ(r.offset, c.offset) << "cut at " << c.size << ": " << Message(r);
    ExpectEmpty(*mesh);
  }
  EXPECT_EQ(Message(Read(knot, *mesh, 1234)),
            "truncated chunk 0x4110 at offset 65 (length 18884, the data ends at 1234)");
  for (size_t size = 0; size < knot.size(); size += 41) {
    mesh = DirtyStore();
    const MeshReadResult r = Read(knot, *mesh, size);
    ASSERT_NE(r.error, MeshReadError::kNone) << "cut at " << size;
    ExpectEmpty(*mesh);
  }
}

// One length or count of the knot changed: (offset of the field, new value,
// width, error, chunk at fault).
TEST(MeshReaderTest, BrokenLengthsAndCountsAreRefused) {
  const struct {
    size_t field;
    uint32_t value;
    int width;
    MeshReadError error;
    uint16_t chunk;
    const char* message;  // checked where not null
  } cases[] = {
      {2, 0, 4, MeshReadError::kBadChunkLength, 0x4D4D,
       "chunk 0x4D4D at offset 0 has length 0, less than its 6-byte header"},
      {2, 0xFFFFFFFF, 4, MeshReadError::kTruncated, 0x4D4D, nullptr},
      {2, 100, 4, MeshReadError::kBadChunkLength, 0x3D3D,
       "chunk 0x3D3D at offset 16 has length 53561, past the end of its parent at 100"},
      {6 + 2, 5, 4, MeshReadError::kBadChunkLength, 0x0002, nullptr},
      {6 + 2, 0xFFFFFFFF, 4, MeshReadError::kBadChunkLength, 0x0002, nullptr},
      {16 + 2, 53786, 4, MeshReadError::kBadChunkLength, 0x3D3D, nullptr},
      {kObjectAt + 2, 0, 4, MeshReadError::kBadChunkLength, 0x4000, nullptr},
      {59 + 2, 53519, 4, MeshReadError::kBadChunkLength, 0x4100, nullptr},
      {kVertexListAt + 2, 3, 4, MeshReadError::kBadChunkLength, 0x4110, nullptr},
      {kVertexListAt + 2, 18883, 4, MeshReadError::kListTooShort, 0x4110,
       "chunk 0x4110 at offset 65 (length 18883) is too short for 1573 vertices"},
      {kVertexListAt + 6, 1574, 2, MeshReadError::kListTooShort, 0x4110, nullptr},
      {kVertexListAt + 6, 0xFFFF, 2, MeshReadError::kListTooShort, 0x4110, nullptr},
      {kFaceListAt + 2, 34575, 4, MeshReadError::kBadChunkLength, 0x4120, nullptr},
      {kFaceListAt + 6, 0xFFFF, 2, MeshReadError::kListTooShort, 0x4120,
       "chunk 0x4120 at offset 19003 (length 34574) is too short for 65535 faces"},
      // One face more reads the smoothing chunk's header as a face.
      {kFaceListAt + 6, 2881, 2, MeshReadError::kBadFaceIndex, 0x4120,
       "face 2880 uses vertex 16720, but the mesh has 1573 vertices (chunk 0x4120 at offset 19003)"},
      {kFaceListAt + 8 + 17 * 8 + 2, 1573, 2, MeshReadError::kBadFaceIndex, 0x4120,
       "face 17 uses vertex 1573, but the mesh has 1573 vertices (chunk 0x4120 at offset 19003)"},
      {kSmoothingAt + 2, 5, 4, MeshReadError::kBadChunkLength, 0x4150, nullptr},
      {kKeyframerAt + 2, 0, 4, MeshReadError::kBadChunkLength, 0xB000, nullptr},
      // A name without its 0 byte runs on into the mesh header and the walk
      // meets nonsense (id 0x0E41) right after it.
      {kObjectAt + 6 + 10, 'x', 1, MeshReadError::kBadChunkLength, 0x0E41, nullptr},
  };
  auto mesh = DirtyStore();
  for (const auto& c : cases) {
    std::vector<uint8_t> data = Knot();
    if (c.width == 4)
      PutU32(data, c.field, c.value);
    else if (c.width == 2)
      PutU16(data, c.field, static_cast<uint16_t>(c.value));
    else
      data[c.field] = static_cast<uint8_t>(c.value);
    const MeshReadResult r = Read(data, *mesh);
    EXPECT_EQ(r.error, c.error) << "field " << c.field << ": " << Message(r);
    EXPECT_EQ(r.chunkId, c.chunk) << "field " << c.field << ": " << Message(r);
    if (c.message) {
      EXPECT_EQ(Message(r), c.message);
    }
    ExpectEmpty(*mesh);
  }
}

TEST(MeshReaderTest, BytesTooFewForAChunkAtTheEndOfAChunkAreRefused) {
  auto mesh = DirtyStore();
  const std::vector<uint8_t> data = Scene3ds([](FileBuilder& b) {
    b.Mesh("a", 3, {{0, 1, 2}});
    b.Raw(reinterpret_cast<const uint8_t*>("abc"), 3);
  });
  const MeshReadResult r = Read(data, *mesh);
  EXPECT_EQ(r.error, MeshReadError::kStrayBytes);
  EXPECT_EQ(r.chunkId, 0x3D3D);
  EXPECT_EQ(Message(r), "chunk 0x3D3D at offset 6 ends in 3 bytes that hold no chunk, from offset " +
                            std::to_string(data.size() - 3));
  ExpectEmpty(*mesh);
}

TEST(MeshReaderTest, ObjectNameWithoutItsZeroByteIsRefused) {
  auto mesh = DirtyStore();
  const std::vector<uint8_t> data = Scene3ds([](FileBuilder& b) {
    const size_t object = b.Open(0x4000);
    b.Raw(reinterpret_cast<const uint8_t*>("nameless"), 8);
    b.Close(object);
  });
  const MeshReadResult r = Read(data, *mesh);
  EXPECT_EQ(r.error, MeshReadError::kUnterminatedName);
  EXPECT_EQ(Message(r), "the name of object chunk 0x4000 at offset 12 has no 0 byte");
  ExpectEmpty(*mesh);
}

TEST(MeshReaderTest, MeshesBeyondTheCapacitiesAreRefused) {
  auto mesh = DirtyStore();
  const std::vector<Face> one = {{0, 1, 2}};
  std::vector<Face> many(kMaxFaces, Face{0, 1, 2});

  const std::vector<uint8_t> fullVertices = Scene3ds([&](FileBuilder& b) { b.Mesh("full", kMaxVertices, one); });
  EXPECT_EQ(Read(fullVertices, *mesh).error, MeshReadError::kNone);
  EXPECT_EQ(mesh->vertexCount, kMaxVertices);
  EXPECT_EQ(mesh->vertices[kMaxVertices - 1].z, float(kMaxVertices - 1));

  const std::vector<uint8_t> fullFaces = Scene3ds([&](FileBuilder& b) { b.Mesh("full", 3, many); });
  EXPECT_EQ(Read(fullFaces, *mesh).error, MeshReadError::kNone);
  EXPECT_EQ(mesh->faceCount, kMaxFaces);
  EXPECT_EQ(mesh->faces[kMaxFaces].a, kFaceTerminatorIndex);

  const std::vector<uint8_t> tooManyVertices = Scene3ds([&](FileBuilder& b) {
    b.Mesh("a", 5000, one);
    b.Mesh("b", 3334, one);
  });
  MeshReadResult r = Read(tooManyVertices, *mesh);
  EXPECT_EQ(r.error, MeshReadError::kTooManyVertices);
  EXPECT_EQ(r.count, 8334u);
  EXPECT_EQ(Message(r).rfind("mesh has more than 8333 vertices", 0), 0u) << Message(r);
  ExpectEmpty(*mesh);

  many.push_back({0, 1, 2});
  const std::vector<uint8_t> tooManyFaces = Scene3ds([&](FileBuilder& b) { b.Mesh("a", 3, many); });
  r = Read(tooManyFaces, *mesh);
  EXPECT_EQ(r.error, MeshReadError::kTooManyFaces);
  EXPECT_EQ(Message(r).rfind("mesh has more than 8333 faces", 0), 0u) << Message(r);
  ExpectEmpty(*mesh);

  // Three knots: 8,640 faces.
  const std::vector<uint8_t> knots = Scene3ds([](FileBuilder& b) {
    for (int i = 0; i < 3; ++i) b.Raw(kTorusKnot3ds + kObjectAt, kObjectLength);
  });
  r = Read(knots, *mesh);
  EXPECT_EQ(r.error, MeshReadError::kTooManyFaces);
  EXPECT_EQ(r.count, 3u * 2880);
  ExpectEmpty(*mesh);
}

// Face indices are checked against their own object's vertices, not the
// joint list's.
TEST(MeshReaderTest, FaceIndexBeyondItsObjectIsRefused) {
  auto mesh = DirtyStore();
  const std::vector<uint8_t> data = Scene3ds([](FileBuilder& b) {
    b.Mesh("a", 10, {{0, 1, 2}});
    b.Mesh("b", 3, {{0, 1, 2}, {2, 3, 0}});
  });
  const MeshReadResult r = Read(data, *mesh);
  EXPECT_EQ(r.error, MeshReadError::kBadFaceIndex);
  EXPECT_EQ(r.faceIndex, 1u);
  EXPECT_EQ(r.vertexIndex, 3u);
  EXPECT_EQ(r.count, 3u);
  ExpectEmpty(*mesh);
}

TEST(MeshReaderTest, MessageFitsAnySmallBuffer) {
  MeshReadResult r;
  r.error = MeshReadError::kTruncated;
  r.chunkId = 0x4110;
  r.offset = 1234;
  char text[12];
  std::memset(text, 'z', sizeof text);
  FormatMeshReadError(r, text, 8);
  EXPECT_STREQ(text, "truncat");
  EXPECT_EQ(text[8], 'z');
  FormatMeshReadError(MeshReadResult{}, text, sizeof text);
  EXPECT_STREQ(text, "");
}

// Random damage to the knot: whatever the reader accepts is a mesh the rest
// of the program can draw.
TEST(MeshReaderTest, DamagedKnotGivesAnErrorOrAConsistentMesh) {
  auto mesh = DirtyStore();
  uint32_t state = 12345;
  auto next = [&state] { return state = state * 1664525u + 1013904223u; };
  int accepted = 0;
  for (int trial = 0; trial < 1500; ++trial) {
    std::vector<uint8_t> data = Knot();
    const int flips = 1 + int(next() >> 30);
    for (int k = 0; k < flips; ++k) {
      // Mostly headers and counts, where damage changes the walk.
      const size_t headers[] = {0,     6,           16,           22,          32, kObjectAt, 59, kVertexListAt,
                                18949, kFaceListAt, kSmoothingAt, kKeyframerAt};
      const size_t at = (next() >> 31) ? headers[(next() >> 8) % std::size(headers)] + (next() >> 8) % 8
                                       : (next() >> 8) % data.size();
      data[at] = static_cast<uint8_t>(next() >> 24);
    }
    const MeshReadResult r = Read(data, *mesh);
    if (r.error != MeshReadError::kNone) {
      ASSERT_EQ(mesh->vertexCount, 0);
      ASSERT_EQ(mesh->faceCount, 0);
      ASSERT_FALSE(Message(r).empty());
      continue;
    }
    ++accepted;
    ASSERT_LE(mesh->vertexCount, kMaxVertices);
    ASSERT_LE(mesh->faceCount, kMaxFaces);
    for (uint32_t j = 0; j < mesh->faceCount; ++j) {
      const Face& f = mesh->faces[j];
      ASSERT_TRUE(f.a < mesh->vertexCount && f.b < mesh->vertexCount && f.c < mesh->vertexCount) << trial;
    }
    ASSERT_EQ(mesh->faces[mesh->faceCount].a, kFaceTerminatorIndex);
    ASSERT_EQ(mesh->faces[mesh->faceCount].b, kFaceTerminatorIndex);
  }
  EXPECT_GT(accepted, 0);  // flips in vertex data keep the file readable
}

// Real files written by other tools (see SOURCES.md beside them).
TEST(MeshReaderTest, SampleFilesGiveTheirVertexAndFaceCounts) {
  NEED_SAMPLE_FILES();
  const std::filesystem::path dir = sample_files::kFolder;
  const struct {
    const char* file;
    int vertices, faces, meshes;
  } cases[] = {
      {"CameraRollAnim.3ds", 26, 12, 1}, {"RotatingCube.3DS", 26, 12, 1},     {"cubes_with_alpha.3DS", 130, 60, 5},
      {"fels.3ds", 386, 768, 1},         {"icosphere.3ds", 63, 80, 1},        {"gun.3ds", 160, 304, 2},
      {"p47d.3ds", 1931, 3500, 21},      {"house.3ds", 952, 1187, 24},        {"plane.3ds", 4, 2, 1},
      {"skull.3ds", 1306, 2294, 4},      {"mak_running.3DS", 1883, 1554, 38},
  };
  auto mesh = DirtyStore();
  auto load = [&dir](const char* name) {
    std::ifstream in(dir / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> data = load(c.file);
    ASSERT_FALSE(data.empty()) << c.file;
    const MeshReadResult r = Read(data, *mesh);
    ASSERT_EQ(r.error, MeshReadError::kNone) << c.file << ": " << Message(r);
    EXPECT_EQ(mesh->vertexCount, c.vertices) << c.file;
    EXPECT_EQ(mesh->faceCount, c.faces) << c.file;
    EXPECT_EQ(r.objectsRead, c.meshes) << c.file;
    for (uint32_t j = 0; j < mesh->faceCount; ++j)
      ASSERT_LT(std::max({mesh->faces[j].a, mesh->faces[j].b, mesh->faces[j].c}), mesh->vertexCount) << c.file;
    // Cut short anywhere, the same file is refused.
    for (size_t size : {data.size() / 3, data.size() / 2, data.size() - 1}) {
      ASSERT_NE(Read(data, *mesh, size).error, MeshReadError::kNone) << c.file << " cut at " << size;
      ExpectEmpty(*mesh);
    }
  }
  const MeshReadResult big = Read(load("geosphere.3DS"), *mesh);
  EXPECT_EQ(big.error, MeshReadError::kTooManyFaces);
  EXPECT_EQ(big.count, 11520u);
  EXPECT_EQ(Message(big).rfind("mesh has more than 8333 faces (11520", 0), 0u) << Message(big);
  ExpectEmpty(*mesh);
}

}  // namespace
