#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "render/draw_face.h"
#include "render/frame.h"
#include "filler_model.h"

namespace {

struct MapCoordCase {
  Vector3 normal;
  int16_t mx, my;
};

TEST(MapCoordTest, FacesTheNormalWithFactorAndOffset255AndTiesToEven) {
  const ViewSettings view;
  const MapCoordCase cases[] = {
      {{0, 0, -1}, 255, 255},    {{1, 0, 0}, 510, 255}, {{0, -1, 0}, 255, 0},       {{0.5f, 0, 0}, 382, 255},
      {{-0.5f, 0, 0}, 128, 255}, {{-1, 1, 0}, 0, 510},  {{200, 0, 0}, -32768, 255},  // outside 16 bits after the scale
  };
  for (const MapCoordCase& c : cases) {
    const MapCoord at = MapCoordOf(c.normal, view);
    EXPECT_EQ(at.mx, c.mx) << c.normal.x;
    EXPECT_EQ(at.my, c.my) << c.normal.y;
  }
}

// A light map whose texel names its own index (and a fourth byte the
// dispatch must not pass on), so a read shows where it went.
std::unique_ptr<Image32> IndexMap() {
  auto map = std::make_unique<Image32>();
  for (uint32_t i = 0; i < kMapTexels; ++i) map->texels[i] = 0x5A000000u | i;
  return map;
}

TEST(ShadeColorTest, TakesTheFirstThreeBytesOfTheTexel) {
  const ViewSettings view;
  const auto map = IndexMap();
  const ShadeColor shade = ShadeColorOf({1, 0, 0}, view, *map);  // row 255, column 510
  const uint32_t index = 255 * 512 + 510;
  EXPECT_EQ(shade.blue, index & 0xFF);
  EXPECT_EQ(shade.green, index >> 8 & 0xFF);
  EXPECT_EQ(shade.red, index >> 16 & 0xFF);
  // An index outside the map (not a unit normal) is read modulo its size.
  const ShadeColor far = ShadeColorOf({10, 10, 0}, view, *map);  // 2805, 2805
  const uint32_t wrapped = (2805u * 512 + 2805) % kMapTexels;
  EXPECT_EQ(far.blue | far.green << 8 | far.red << 16, wrapped);
  const ShadeColor negative = ShadeColorOf({-3, 0, 0}, view, *map);  // column -510, row 255
  EXPECT_EQ(negative.blue | negative.green << 8 | negative.red << 16, uint32_t(255 * 512 - 510));
}

TEST(FaceColorTest, MeanNormalIsNotRenormalisedAndTheFourthByteIsSet) {
  const ViewSettings view;
  const auto map = IndexMap();
  // Mean (1/3, 1/3, -1/3): 1/3 x 255 + 255 = 340.
  EXPECT_EQ(FaceColorOf({1, 0, 0}, {0, 1, 0}, {0, 0, -1}, view, *map), 0xFF000000u | (340 * 512 + 340));
  // A sum of (0, 0, z): the centre texel whatever z is.
  EXPECT_EQ(FaceColorOf({0.6f, 0, 0.8f}, {-0.6f, 0.8f, 0}, {0, -0.8f, 0.6f}, view, *map),
            0xFF000000u | (255 * 512 + 255));
  auto black = std::make_unique<Image32>();
  std::memset(black.get(), 0, sizeof(Image32));
  EXPECT_EQ(FaceColorOf({0, 0, 1}, {0, 0, 1}, {0, 0, 1}, view, *black), 0xFF000000u);
}

// A scene of one face, which frame 0 (no turn) projects onto `corner`, and
// normals whose light-map reads are known; drawn as a whole frame.
struct DispatchTest : ::testing::Test {
  std::unique_ptr<Scene> scene = std::make_unique<Scene>();
  ScreenVertex corner[3] = {{100, 100, 10}, {300, 120, 10}, {150, 300, 10}};

  void SetUp() override {
    for (uint32_t i = 0; i < kMapTexels; ++i) {
      scene->sphereLightMap.texels[i] = i * 2654435761u & 0x00FFFFFF;
      scene->spotLightMap.texels[i] = i * 40503u & 0x00FFFFFF;
      scene->stripeTexture.texels[i] = i * 97u & 0x00FFFFFF;
      scene->noiseTexture.texels[i] = static_cast<uint8_t>(i * 31u);
    }
    const Vector3 normals[3] = {{0.6f, 0, -0.8f}, {0, -0.6f, -0.8f}, {-0.28f, 0.96f, 0}};
    MeshStore& mesh = scene->mesh;
    const ViewSettings& view = scene->view;
    for (uint16_t i = 0; i < 3; ++i) {
      // Each coordinate and product is exact: the corner comes back.
      const float scale = view.scale;
      mesh.vertices[i] = {float(corner[i].x - view.centerX) / scale, float(corner[i].y - view.centerY) / scale,
                          float(corner[i].depth - view.depthOffset) / scale};
      mesh.vertexNormals[i] = normals[i];
      mesh.texCoords[i] = {int16_t(10 + 100 * i), int16_t(400 - 90 * i)};
      const ScreenVertex projected = ProjectVertex(mesh.vertices[i], view);
      ASSERT_EQ(std::memcmp(&projected, &corner[i], sizeof(ScreenVertex)), 0) << i;
    }
    mesh.vertexCount = 3;
    mesh.faceCount = 1;
    mesh.faces[0] = {0, 1, 2};
    mesh.faces[1] = {kFaceTerminatorIndex, kFaceTerminatorIndex, 0};
  }
  std::unique_ptr<ColorBuffer> Draw(uint8_t mode) {
    scene->view.renderMode = mode;
    RenderFrame(*scene);
    return std::make_unique<ColorBuffer>(scene->colorBuffer);
  }
  uint32_t Centre(const ColorBuffer& c) const { return c.pixels[150 * kScreenWidth + 180]; }
};

// Where the fixture's normals read the sphere map, worked out by hand from
// their float values: (0.6, 0, -0.8) gives column 408.0000061 -> 408, row
// 255; (0, -0.6, -0.8) column 255, row 101.9999939 -> 102; (-0.28, 0.96, 0)
// column 183.6 -> 184, row 499.8 -> 500. Their mean (0.1066667, 0.12) gives
// column 282.2 -> 282, row 285.6 -> 286.
constexpr int kVertexColumn[3] = {408, 255, 184}, kVertexRow[3] = {255, 102, 500};
constexpr int kMeanColumn = 282, kMeanRow = 286;

TEST_F(DispatchTest, ModeZeroDrawsTheTexelAtTheMeanNormal) {
  const auto image = Draw(0);
  const uint32_t texel = scene->sphereLightMap.texels[kMeanRow * 512 + kMeanColumn];
  ASSERT_EQ(texel >> 24, 0u);
  for (int row : {120, 150, 200})
    for (int column : {160, 180, 200}) EXPECT_EQ(image->pixels[row * kScreenWidth + column], 0xFF000000u | texel);
  EXPECT_EQ(scene->depthBuffer.cells[150 * kScreenWidth + 180], 10 << 16);
}

TEST_F(DispatchTest, ModeOneAndUnknownModesShadeEachVertexByItsOwnNormal) {
  // The face by the plain walk with each vertex's texel bytes as its blue,
  // green and red, in face order.
  filler_model::Vertex shaded[3];
  for (int i = 0; i < 3; ++i) {
    const uint32_t texel = scene->sphereLightMap.texels[kVertexRow[i] * 512 + kVertexColumn[i]];
    shaded[i] = {
        corner[i].y,
        {corner[i].x, corner[i].depth, int16_t(texel & 0xFF), int16_t(texel >> 8 & 0xFF), int16_t(texel >> 16 & 0xFF)}};
  }
  filler_model::Screen model;
  model.Reset();
  filler_model::DrawTriangle(filler_model::GouraudRules(), shaded, filler_model::GouraudColour, *model.color,
                             *model.depth);
  const auto image = Draw(1);
  EXPECT_EQ(std::memcmp(model.color.get(), image.get(), sizeof(ColorBuffer)), 0);
  EXPECT_EQ(std::memcmp(model.depth.get(), &scene->depthBuffer, sizeof(DepthBuffer)), 0);
  EXPECT_NE(Centre(*image), 0u);
  for (int mode : {8, 9, 200, 255}) {
    const auto other = Draw(static_cast<uint8_t>(mode));
    EXPECT_EQ(std::memcmp(other.get(), image.get(), sizeof(ColorBuffer)), 0) << int(mode);
  }
}

TEST_F(DispatchTest, ModesTwoAndFourShareOneFillerAndDifferInImageAndCoordinates) {
  // Make mode 4 read the spot map through texture coordinates equal to the MapCoords.
  const auto spot = Draw(2);
  EXPECT_NE(Centre(*spot), 0u);
  for (uint16_t i = 0; i < 3; ++i) {
    const MapCoord at = MapCoordOf(scene->mesh.vertexNormals[i], scene->view);
    scene->mesh.texCoords[i] = {at.mx, at.my};
  }
  scene->stripeTexture = scene->spotLightMap;
  const auto stripes = Draw(4);
  EXPECT_EQ(std::memcmp(stripes.get(), spot.get(), sizeof(ColorBuffer)), 0);
}

TEST_F(DispatchTest, EveryModeDrawsTheFace) {
  for (uint8_t mode = 0; mode < 8; ++mode) {
    const auto image = Draw(mode);
    EXPECT_LT(scene->depthBuffer.cells[150 * kScreenWidth + 180], kDepthReset) << int(mode);
    EXPECT_EQ(image->pixels[5 * kScreenWidth + 5], 0u) << int(mode);
  }
}

}  // namespace
