#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "app/startup.h"
#include "render/frame.h"
#include "base/numeric.h"
#include "knot_frames.h"
#include "prepared_scene.h"
#include "filler_model.h"

namespace {

// A scale and a turned point with the expected 400 + scale * x, 225 + scale * y and 1000 + scale *
// z, each rounded to 16 bits; -32768 marks a result that does not fit.
struct ProjectionCase {
  float scale;
  Vector3 rotated;
  int16_t x, y, depth;
};

TEST(ProjectVertexTest, RoundsOnceToEvenAndMarksWhatLeaves16Bits) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const ProjectionCase cases[] = {
      {10.0f, {0, 0, 0}, 400, 225, 1000},
      {3e38f, {0, 0, 0}, 400, 225, 1000},
      {10.0f, {0.25f, 0, 0}, 402, 225, 1000},  // 402.5 -> 402
      {10.0f, {0.75f, 0, 0}, 408, 225, 1000},  // 407.5 -> 408
      // The floats sit just off the ties (-0.0500000007, 0.150000006,
      // -0.349999994): the exact product decides, where a product rounded
      // first would land on 226.5 and 996.5.
      {10.0f, {-0.05f, 0.15f, -0.35f}, 399, 227, 997},
      {10.0f, {3236.7f, -3500, 3176}, 32767, -32768, 32760},
      {10.0f, {3236.8f, -3300, 3200}, -32768, -32768, -32768},  // 32768, -32775, 33000
      {1e30f, {1, -1, 0}, -32768, -32768, 1000},
      {inf, {1, 0, 0}, -32768, -32768, -32768},  // 0 x inf is not a number either
      {inf, {-1, 0, 0}, -32768, -32768, -32768},
      {nan, {1, 2, 3}, -32768, -32768, -32768},
      {0.0f, {1e9f, -1e9f, 5}, 400, 225, 1000},
  };
  for (const ProjectionCase& c : cases) {
    ViewSettings view;
    view.scale = c.scale;
    const ScreenVertex v = ProjectVertex(c.rotated, view);
    EXPECT_EQ(v.x, c.x) << c.scale << " " << c.rotated.x;
    EXPECT_EQ(v.y, c.y) << c.scale << " " << c.rotated.y;
    EXPECT_EQ(v.depth, c.depth) << c.scale << " " << c.rotated.z;
  }
}

// A small scene of its own: random vertices and unit normals, one face per three vertices.
std::unique_ptr<Scene> HandMadeScene(uint32_t seed, int vertexCount) {
  // A vertex count that is not a multiple of three leaves its last one or two vertices without a
  // face.
  auto scene = std::make_unique<Scene>();
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f), component(-1.0f, 1.0f);
  MeshStore& mesh = scene->mesh;
  mesh.vertexCount = static_cast<uint16_t>(vertexCount);
  mesh.faceCount = static_cast<uint16_t>(vertexCount / 3);
  for (int i = 0; i < vertexCount; ++i) {
    // Braced lists are evaluated left to right, so the draws happen in a fixed order and a seed
    // gives the same scene on each run.
    mesh.vertices[i] = {coordinate(rng), coordinate(rng), coordinate(rng)};
    Vector3 n{component(rng), component(rng), component(rng)};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    mesh.vertexNormals[i] = {n.x / length, n.y / length, n.z / length};
    mesh.texCoords[i] = {static_cast<int16_t>(rng() % 512), static_cast<int16_t>(rng() % 512)};
  }
  for (uint32_t f = 0; f < mesh.faceCount; ++f)
    mesh.faces[f] = {uint16_t(3 * f), uint16_t(3 * f + 1), uint16_t(3 * f + 2)};
  // The list ends with a terminator in the slot after the last face, so faces needs room for
  // faceCount + 1 entries.
  mesh.faces[mesh.faceCount] = {kFaceTerminatorIndex, kFaceTerminatorIndex, 0};
  // The multiplier is odd, so indices below 2^24 give different low 24 bits: a lookup one texel
  // off shows as another colour. The mask leaves the top byte zero.
  for (uint32_t i = 0; i < kMapTexels; ++i) scene->sphereLightMap.texels[i] = i * 2654435761u & 0x00FFFFFF;
  return scene;
}

// Compares bytes, not values: 0.0 and -0.0 differ here, although == would call them equal.
bool SameBits(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof(Vector3)) == 0; }

TEST(RenderFrameTest, FrameZeroLeavesTheMeshUnturned) {
  auto scene = HandMadeScene(1, 300);
  RenderFrame(*scene);
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(SameBits(scene->mesh.rotatedVertices[i], scene->mesh.vertices[i])) << i;
    ASSERT_TRUE(SameBits(scene->mesh.rotatedNormals[i], scene->mesh.vertexNormals[i])) << i;
  }
}

// The turn as written: about X, stored as floats, then about Y from the
// stored values; every sum in extended precision, rounded once.
Vector3 Turn(const Vector3& p, long double angle) {
  // Sine and cosine are rounded to float before any product; keeping them in extended precision
  // would change last bits and break the bitwise comparison.
  const float c = static_cast<float>(cosl(angle)), s = static_cast<float>(sinl(angle));
  const float y1 = static_cast<float>((long double)p.y * c + (long double)p.z * s);
  // z1 is rounded to float here and feeds both results of the second turn, so its rounding error
  // is part of the expected value.
  const float z1 = static_cast<float>((long double)p.z * c - (long double)p.y * s);
  return {static_cast<float>((long double)p.x * c - (long double)z1 * s), y1,
          static_cast<float>((long double)p.x * s + (long double)z1 * c)};
}

TEST(RenderFrameTest, TurnsAboutXThenYByTheCountersAngle) {
  auto scene = HandMadeScene(2, 600);
  for (uint32_t frame : {1u, 37u, 64u, 128u, 200u, 255u}) {
    scene->frameCounter = frame;
    RenderFrame(*scene);
    // The product is formed in extended precision, so the angle is not rounded again before the
    // sine and cosine are taken.
    const long double angle = static_cast<long double>(frame) * scene->view.angleStep;
    for (int i = 0; i < 600; ++i) {
      ASSERT_TRUE(SameBits(scene->mesh.rotatedVertices[i], Turn(scene->mesh.vertices[i], angle))) << frame;
      ASSERT_TRUE(SameBits(scene->mesh.rotatedNormals[i], Turn(scene->mesh.vertexNormals[i], angle))) << frame;
    }
  }
  // A quarter turn takes (1, 2, 3) to about (2, 3, 1); Y before X would give (-3, 1, -2).
  scene->mesh.vertices[0] = {1, 2, 3};
  // With cosine 0 and sine 1 the turn about X gives y = 3 and z1 = -2, then the turn about Y gives
  // x = 2 and z = 1. The tolerance is needed because the float cosine of a quarter turn is not
  // exactly zero.
  scene->frameCounter = 64;
  RenderFrame(*scene);
  EXPECT_NEAR(scene->mesh.rotatedVertices[0].x, 2.0f, 1e-5f);
  EXPECT_NEAR(scene->mesh.rotatedVertices[0].y, 3.0f, 1e-5f);
  EXPECT_NEAR(scene->mesh.rotatedVertices[0].z, 1.0f, 1e-5f);
}

TEST(RenderFrameTest, ClearsBothBuffers) {
  auto scene = HandMadeScene(3, 6);
  // Both faces far off the screen: nothing is drawn, the old contents go.
  for (int i = 0; i < 6; ++i) scene->mesh.vertices[i] = {-300.0f - float(i), -300.0f, float(i)};
  std::memset(&scene->colorBuffer, 0x77, sizeof(ColorBuffer));
  std::memset(&scene->depthBuffer, 0x01, sizeof(DepthBuffer));
  RenderFrame(*scene);
  for (int i = 0; i < kScreenPixels; ++i) {
    ASSERT_EQ(scene->colorBuffer.pixels[i], 0u);
    ASSERT_EQ(scene->depthBuffer.cells[i], kDepthReset);
  }
}

// Modes 0 and 1 on the knot, against the models fed face by face with
// corners projected from the rotated vertices and the dispatch's inputs.
TEST(RenderFrameTest, KnotFramesMatchTheFillerModels) {
  Scene& scene = PreparedScene();
  filler_model::Screen model;
  for (int mode : {0, 1}) {
    for (float scale : {10.0f, 57.0f}) {
      for (uint32_t frame : {0u, 37u, 200u}) {
        knot_frames::RenderKnotFrame(scene, mode, scale, frame);
        model.Reset();
        const MeshStore& mesh = scene.mesh;
        for (uint32_t f = 0; f < mesh.faceCount; ++f) {
          const knot_frames::FaceInputs in = knot_frames::InputsOf(scene, f);
          filler_model::Vertex corner[3];
          for (int i = 0; i < 3; ++i)
            corner[i] = {in.v[i].y,
                         {in.v[i].x, in.v[i].depth, int16_t(in.shade[i].blue), int16_t(in.shade[i].green),
                          int16_t(in.shade[i].red)}};
          if (mode == 0) {
            const uint32_t colour = in.faceColor;
            filler_model::DrawTriangle(
                filler_model::FlatRules(), corner, [colour](const int32_t*) { return colour; }, *model.color,
                *model.depth);
          } else {
            filler_model::DrawTriangle(filler_model::GouraudRules(), corner, filler_model::GouraudColour, *model.color,
                                       *model.depth);
          }
        }
        ASSERT_EQ(std::memcmp(model.color.get(), &scene.colorBuffer, sizeof(ColorBuffer)), 0)
            << int(mode) << " " << scale << " " << frame;
        ASSERT_EQ(std::memcmp(model.depth.get(), &scene.depthBuffer, sizeof(DepthBuffer)), 0)
            << int(mode) << " " << scale << " " << frame;
      }
    }
  }
  knot_frames::ResetView(scene);
}

// The frame derives shading inputs per vertex and in runs of faces, and
// draws in bands; every mode (and a value past them) must draw what clearing
// and one filler call per face, in order, over all rows, draws.
TEST(RenderFrameTest, EveryModeDrawsWhatItsFillerDrawsFaceByFace) {
  Scene& scene = PreparedScene();
  auto color = std::make_unique<ColorBuffer>();
  auto depth = std::make_unique<DepthBuffer>();
  for (int mode = 0; mode < 10; ++mode) {
    scene.view.renderMode = static_cast<uint8_t>(mode);
    scene.frameCounter = 77;
    RenderFrame(scene);
    *color = scene.colorBuffer;
    *depth = scene.depthBuffer;
    std::fill_n(scene.colorBuffer.pixels, kScreenPixels, 0u);
    std::fill_n(scene.depthBuffer.cells, kScreenPixels, kDepthReset);
    for (uint32_t f = 0; f < scene.mesh.faceCount; ++f) knot_frames::DrawFaceAlone(scene, static_cast<int>(f));
    EXPECT_EQ(std::memcmp(color.get(), &scene.colorBuffer, sizeof(ColorBuffer)), 0) << mode;
    EXPECT_EQ(std::memcmp(depth.get(), &scene.depthBuffer, sizeof(DepthBuffer)), 0) << mode;
  }
  knot_frames::ResetView(scene);
}

TEST(RenderFrameTest, APreviousFrameNeverShowsThrough) {
  Scene& scene = PreparedScene();
  scene.frameCounter = 37;
  RenderFrame(scene);
  auto first = std::make_unique<ColorBuffer>(scene.colorBuffer);
  scene.frameCounter = 200;
  // The larger picture in between covers pixels that the frame at scale 10 leaves empty, where
  // remains would show. The first frame used the scale it found in the shared scene, so that must
  // have been 10 for the pictures to match.
  scene.view.scale = 40.0f;
  RenderFrame(scene);
  scene.frameCounter = 37;
  scene.view.scale = 10.0f;
  RenderFrame(scene);
  EXPECT_EQ(std::memcmp(first.get(), &scene.colorBuffer, sizeof(ColorBuffer)), 0);
  scene.frameCounter = 0;
}

// Hundreds of zoom presses either way, and scales no key reaches: corners far
// outside 16 bits, wrapped differences, infinite and NaN products. Every mode
// must stay inside the buffers (the sanitizer build checks) and a cell left at
// the reset depth must hold no pixel.
TEST(RenderFrameTest, ExtremeZoomStaysInsideTheBuffers) {
  Scene& scene = PreparedScene();
  std::vector<float> scales = {0.0f,
                               1e-45f,
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN(),
                               3e38f};
  float scale = 10.0f;
  for (int press = 0; press < 500; ++press) {
    scale *= scene.view.zoomInFactor;
    if (press % 25 == 0 || (press > 20 && press < 60 && press % 3 == 0)) scales.push_back(scale);
  }
  scale = 10.0f;
  for (int press = 0; press < 500; ++press) {
    scale *= scene.view.zoomOutFactor;
    if (press % 50 == 0) scales.push_back(scale);
  }
  for (uint8_t mode = 0; mode < 8; ++mode) {
    for (float s : scales) {
      scene.view.renderMode = mode;
      scene.view.scale = s;
      scene.frameCounter = (mode * 37u + 11u) & 255;
      RenderFrame(scene);
      for (int i = 0; i < kScreenPixels; ++i) {
        if (scene.depthBuffer.cells[i] == kDepthReset) {
          ASSERT_EQ(scene.colorBuffer.pixels[i], 0u) << int(mode) << " " << s;
        }
      }
    }
  }
  knot_frames::ResetView(scene);
}

}  // namespace
