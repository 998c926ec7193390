// frame-digest: one line of checksum per piece of what a build computes,
// so that two builds (x87 and integer extended precision, native and
// WebAssembly) can be compared line by line with diff.
//
//   frame-digest                 the knot: start-up data, TAB rebuilds for many
//                                seeds, and every mode in several zoom and
//                                light states
//   frame-digest --mesh FILE     a user's model: start-up data, every mode at
//                                every eighth frame
//
// A line names what it covers, so a difference points at the step.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "app/window_proc.h"
#include "render/frame.h"
#include "scene/state.h"
#include "model/user_mesh.h"

namespace {

Scene gScene;

// 64-bit FNV-1a: plenty to tell two outputs apart.
struct Digest {
  uint64_t value = 0xCBF29CE484222325u;
  void Add(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) value = (value ^ bytes[i]) * 0x100000001B3u;
  }
};

void PrintLine(const std::string& what, const Digest& digest) {
  std::printf("%-48s %016llx\n", what.c_str(), static_cast<unsigned long long>(digest.value));
}

void PrintStartUp(const Scene& scene) {
  const MeshStore& mesh = scene.mesh;
  Digest geometry;
  geometry.Add(&mesh.vertexCount, sizeof mesh.vertexCount);
  geometry.Add(&mesh.faceCount, sizeof mesh.faceCount);
  geometry.Add(mesh.vertices, sizeof(Vector3) * mesh.vertexCount);
  geometry.Add(&scene.view.scale, sizeof scene.view.scale);
  PrintLine("framed vertices and scale", geometry);
  Digest normals;
  normals.Add(mesh.faceNormals, sizeof(Vector3) * mesh.faceCount);
  normals.Add(mesh.vertexNormals, sizeof(Vector3) * mesh.vertexCount);
  PrintLine("face and vertex normals", normals);
  Digest texCoords;
  texCoords.Add(mesh.texCoords, sizeof(TexCoord) * mesh.vertexCount);
  PrintLine("texture coordinates", texCoords);
  Digest maps;
  maps.Add(&scene.lightTable, sizeof scene.lightTable);
  maps.Add(&scene.spotLightMap, sizeof scene.spotLightMap);
  maps.Add(&scene.sphereLightMap, sizeof scene.sphereLightMap);
  maps.Add(&scene.noiseTexture, sizeof scene.noiseTexture);
  maps.Add(&scene.stripeTexture, sizeof scene.stripeTexture);
  PrintLine("lights, light maps, textures", maps);
}

uint16_t gTabSeed = 0;
uint16_t ReadTabSeed() { return gTabSeed; }

void Press(Scene& scene, uint32_t key, uint16_t seed = 0) {
  gTabSeed = seed;
  HandleWindowMessage(scene, kWmKeyDown, key, ReadTabSeed);
}

void PrintModes(Scene& scene, const std::string& state, int frameStep) {
  for (uint8_t mode = 0; mode < 8; ++mode) {
    scene.view.renderMode = mode;
    Digest frames;
    for (uint32_t frame = 0; frame < 256; frame += static_cast<uint32_t>(frameStep)) {
      scene.frameCounter = frame;
      RenderFrame(scene);
      frames.Add(&scene.colorBuffer, sizeof scene.colorBuffer);
      frames.Add(&scene.depthBuffer, sizeof scene.depthBuffer);
    }
    PrintLine(state + " mode " + std::to_string(mode), frames);
  }
}

// Every frame of every mode at the start-up and a far zoom (whole knot in
// view); every fourth frame nearer in and after TAB, where frames fill the
// window and take longest.
void PrintKnot(Scene& scene) {
  PrepareScene(scene);
  PrintStartUp(scene);
  const ViewSettings start = scene.view;
  PrintModes(scene, "start", 1);
  for (int i = 0; i < 3; ++i) Press(scene, kVkAdd);
  PrintModes(scene, "zoom in x3", 4);
  for (int i = 0; i < 10; ++i) Press(scene, kVkSubtract);
  PrintModes(scene, "zoom out x7", 1);
  // Far out of range both ways: wrapped 16-bit coordinates, then -32768 everywhere.
  for (int i = 0; i < 60; ++i) Press(scene, kVkAdd);
  PrintModes(scene, "zoom in x53", 16);
  for (int i = 0; i < 300; ++i) Press(scene, kVkSubtract);
  PrintModes(scene, "zoom out x247", 16);
  scene.view = start;
  for (const uint16_t seed : {uint16_t{0x1234}, uint16_t{0xFFFF}}) {
    Press(scene, kVkTab, seed);
    char state[32];
    std::snprintf(state, sizeof state, "tab %04x", seed);
    PrintModes(scene, state, 4);
  }
  // The TAB rebuild alone for many more seeds.
  for (uint32_t seed = 0; seed < 0x10000; seed += 0x0FED) {
    Press(scene, kVkTab, static_cast<uint16_t>(seed));
    Digest maps;
    maps.Add(&scene.lightTable, sizeof scene.lightTable);
    maps.Add(&scene.spotLightMap, sizeof scene.spotLightMap);
    maps.Add(&scene.sphereLightMap, sizeof scene.sphereLightMap);
    char what[32];
    std::snprintf(what, sizeof what, "tab %04x light maps", seed);
    PrintLine(what, maps);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) {
    PrintKnot(gScene);
    return 0;
  }
  if (argc != 3 || std::strcmp(argv[1], "--mesh") != 0) {
    std::fprintf(stderr, "usage: frame-digest [--mesh FILE.3ds]\n");
    return 2;
  }
  char error[kLoadErrorSize];
  if (!LoadMeshFile(argv[2], gScene, error, sizeof error)) {
    std::printf("refused: %s\n", error);
    return 0;
  }
  PrepareSceneFromMesh(gScene);
  PrintStartUp(gScene);
  PrintModes(gScene, "start", 8);
  return 0;
}
