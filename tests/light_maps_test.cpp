/*
 * Pins the light responses and light maps to known numbers, then holds the fast map builders to
 * their reference builders. Known channel values and texels are checked for the default lights
 * first. ExpectSameMaps then builds both maps both ways from one table and compares them texel by
 * texel, over default, edge and seeded tables. Tables come from NormalizedDefaults or
 * TableForSeed, which normalise the directions before a map is built. The last test checks that
 * PrepareScene leaves the same texels in a scene.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/startup.h"
#include "lighting/light_maps.h"
#include "lighting/light_maps_reference.h"
#include "lighting/lights.h"

namespace {

constexpr uint32_t kSeedSample = 256;

// The bytes run blue, green, red, fourth from the lowest up, so Texel(52, 130, 95, 0) is
// 0x005F8234. Nothing is masked: an argument outside 0 to 255 would spill into the bytes above it.
uint32_t Texel(int blue, int green, int red, uint32_t fourth) {
  return static_cast<uint32_t>(blue) | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(red) << 16 |
         fourth << 24;
}

LightTable NormalizedDefaults() {
  LightTable table;
  NormalizeLights(table);
  return table;
}

// Every TAB press yields the table of one 16-bit seed.
LightTable TableForSeed(uint16_t seed) {
  LightTable table;
  // This starting value has no effect on the table, because RandomizeLights puts the seed in its
  // place before drawing.
  uint16_t state = 0;
  RandomizeLights(table, state, seed);
  NormalizeLights(table);
  return table;
}

struct Maps {
  Image32 sphere, spot;
};

// A failed ASSERT returns from this helper only, so a bad table reports its first differing texel
// and the caller goes on to the next table. The seed is just a label for the message; the byteSize
// cases pass the size instead.
void ExpectSameMaps(const LightTable& table, const char* what, int seed) {
  const ViewSettings view;
  auto fast = std::make_unique<Maps>();
  auto reference = std::make_unique<Maps>();
  BuildSphereLightMap(table, view, fast->sphere);
  BuildSphereLightMapReference(table, view, reference->sphere);
  BuildSpotLightMap(table, view, fast->spot);
  BuildSpotLightMapReference(table, view, reference->spot);
  for (int i = 0; i < kMapTexels; ++i) {
    ASSERT_EQ(fast->sphere.texels[i], reference->sphere.texels[i])
        << what << " " << seed << ": sphere texel row " << i / 512 << " column " << i % 512;
    ASSERT_EQ(fast->spot.texels[i], reference->spot.texels[i])
        << what << " " << seed << ": spot texel row " << i / 512 << " column " << i % 512;
  }
}

}  // namespace

TEST(LightResponseTest, DefaultLightsAtKnownIntensities) {
  const LightTable table;
  struct Case {
    int light;
    int16_t sharpness;
    double c;
    int blue, green, red;
  };
  // Light 0 at 0.75 shows what sharpness does: going from 5 to 255 drops blue and green from 27 to
  // 2, while at 1.0 both settings give 255.
  const Case cases[] = {
      {0, 5, 0.0, 1, 1, 1},    {0, 5, 0.5, 2, 2, 1},       {0, 5, 0.75, 27, 27, 2}, {0, 5, 1.0, 255, 255, 5},
      {0, 255, 0.75, 2, 2, 1}, {0, 255, 1.0, 255, 255, 5}, {2, 5, 0.0, 16, 27, 55}, {1, 5, 1.0, 255, 255, 255},
  };
  for (const Case& test : cases) {
    // A copy, so that the sharpness set here does not carry over to the next case using the same
    // light.
    LightRecord light = table.lights[test.light];
    light.sharpness = test.sharpness;
    const ChannelValues values = LightResponse(light, test.c);
    EXPECT_EQ(values.channel[0], test.blue) << "light " << test.light << " at " << static_cast<double>(test.c);
    EXPECT_EQ(values.channel[1], test.green) << "light " << test.light << " at " << static_cast<double>(test.c);
    EXPECT_EQ(values.channel[2], test.red) << "light " << test.light << " at " << static_cast<double>(test.c);
  }
}

TEST(LightResponseTest, TiesRoundToEven) {
  // At c = 0 a channel is specular * ambient / total: 2 * 1 / 4 = 0.5,
  // 5 * 5 / 10 = 2.5 and 5 * 3 / 10 = 1.5, all exact ties.
  const LightRecord light = {{0, 0, 0}, {1, 0, 2}, 0, {1, 5, 3}, 0, {2, 5, 5}, 0, 5};
  const ChannelValues values = LightResponse(light, 0.0);
  // The three ties together rule out the other roundings: half up would give 1, 3 and 2, and
  // truncation 0, 2 and 1.
  EXPECT_EQ(values.channel[0], 0);
  EXPECT_EQ(values.channel[1], 2);
  EXPECT_EQ(values.channel[2], 2);
}

TEST(SphereLightMapTest, DefaultLightTexels) {
  auto map = std::make_unique<Image32>();
  BuildSphereLightMap(NormalizedDefaults(), ViewSettings{}, *map);
  auto at = [&](int row, int column) { return map->texels[row * 512 + column]; };
  EXPECT_EQ(at(256, 256), Texel(52, 130, 95, 0));
  EXPECT_EQ(at(256, 257), Texel(255, 255, 95, 0));
  EXPECT_EQ(at(257, 256), Texel(255, 255, 95, 0));
  EXPECT_EQ(at(256, 255), Texel(255, 255, 94, 0));
  EXPECT_EQ(at(255, 256), Texel(255, 255, 94, 0));
  EXPECT_EQ(at(0, 0), 0u);
  // The sphere map leaves the fourth byte 0 where the spot map sets 0xFF, so a change that unifies
  // the two fails here or in the spot test.
  for (uint32_t texel : map->texels) ASSERT_EQ(texel >> 24, 0u);
}

TEST(SpotLightMapTest, DefaultLightTexels) {
  auto map = std::make_unique<Image32>();
  BuildSpotLightMap(NormalizedDefaults(), ViewSettings{}, *map);
  auto at = [&](int row, int column) { return map->texels[row * 512 + column]; };
  EXPECT_EQ(at(256, 256), Texel(255, 255, 55, 0xFF));
  // 151 and 361 are the texels nearest to 256 + 256 * direction for lights 1 and 2: 256 - 104.51 =
  // 151.49 and 256 + 104.51 = 360.51.
  EXPECT_EQ(at(151, 151), Texel(255, 255, 255, 0xFF));
  EXPECT_EQ(at(361, 361), Texel(25, 255, 255, 0xFF));
  EXPECT_EQ(at(0, 0), Texel(1, 23, 1, 0xFF));
  for (uint32_t texel : map->texels) ASSERT_EQ(texel >> 24, 0xFFu);
}

// Comparing the two builders cannot reveal an error they share, so the reference is tied to fixed
// numbers as well.
TEST(LightMapReferenceTest, DefaultLightTexels) {
  // The literal extended-precision builders meet the same known texels.
  auto sphere = std::make_unique<Image32>();
  auto spot = std::make_unique<Image32>();
  BuildSphereLightMapReference(NormalizedDefaults(), ViewSettings{}, *sphere);
  BuildSpotLightMapReference(NormalizedDefaults(), ViewSettings{}, *spot);
  EXPECT_EQ(sphere->texels[256 * 512 + 256], Texel(52, 130, 95, 0));
  EXPECT_EQ(sphere->texels[255 * 512 + 256], Texel(255, 255, 94, 0));
  EXPECT_EQ(spot->texels[0], Texel(1, 23, 1, 0xFF));
  EXPECT_EQ(spot->texels[361 * 512 + 361], Texel(25, 255, 255, 0xFF));
}

TEST(LightMapExactnessTest, SphereNormalRootInDoubleRoundsToTheSameFloat) {
  // n.z depends only on m = (q - 256)^2 + (r - 256)^2; this covers every
  // texel of the map, whatever the lights.
  for (int m = 0; m <= 2 * 256 * 256; ++m) {
    // Dividing by 65536 and subtracting 1 are exact in both types, so only the root is rounded
    // before the cast to float. Row 0, column 0 gives the largest m, 131072; fabs keeps the root
    // real once m passes 65536.
    const long double extended = std::sqrt(std::fabs(static_cast<long double>(m) / 65536.0L - 1.0L));
    const double plain = std::sqrt(std::fabs(static_cast<double>(m) / 65536.0 - 1.0));
    ASSERT_EQ(static_cast<float>(-extended), static_cast<float>(-plain)) << "m = " << m;
  }
}

TEST(LightMapExactnessTest, FastMapsEqualReferenceForDefaultAndEdgeTables) {
  ExpectSameMaps(NormalizedDefaults(), "defaults", 0);
  LightTable sharp = NormalizedDefaults();
  // Randomising keeps the default sharpness of 5, so the seeded tables below never reach 255.
  for (LightRecord& light : sharp.lights) light.sharpness = 255;
  ExpectSameMaps(sharp, "sharp defaults", 0);
  // A light whose draws give the zero vector: no sphere light, spot at the centre.
  LightTable zero = NormalizedDefaults();
  // Draws of 400, 400 and 0 give this vector, minus sign included. It can be set after normalising
  // because NormalizeLights leaves a zero vector at zero.
  zero.lights[1].direction = {0.0f, 0.0f, -0.0f};
  ExpectSameMaps(zero, "zero direction", 1);
  // The full table is 114 bytes, 38 for each of three lights. These sizes cover no light, one,
  // two, and one byte more than two, where both builders must still agree on the count.
  for (int16_t byteSize : {int16_t{0}, int16_t{38}, int16_t{76}, int16_t{77}}) {
    LightTable shorter = NormalizedDefaults();
    shorter.byteSize = byteSize;
    ExpectSameMaps(shorter, "byteSize", byteSize);
  }
}

TEST(LightMapExactnessTest, FastMapsEqualReferenceForManyTabSeeds) {
  // The two fixed points of the generator, then seeds spread over the whole
  // 16-bit range. tools/light_map_check.cpp runs all 65,536.
  ExpectSameMaps(TableForSeed(0x5E0A), "seed", 0x5E0A);
  ExpectSameMaps(TableForSeed(0x829C), "seed", 0x829C);
  for (uint32_t i = 0; i < kSeedSample; ++i) {
    // 40503 is odd, so different i below 65536 give different seeds modulo 65536: 17, 40520, 15487
    // and so on.
    const uint16_t seed = static_cast<uint16_t>(i * 40503u + 17u);
    ExpectSameMaps(TableForSeed(seed), "seed", seed);
  }
}

TEST(StartUpImagesTest, PrepareSceneBuildsTheDefaultImages) {
  // The start-up order: lights normalised before both maps, the noise drawn
  // from the generator's initial state 0, the stripes last.
  auto scene = std::make_unique<Scene>();
  PrepareScene(*scene);
  EXPECT_EQ(scene->lightTable.lights[1].direction.x, -0.40824831f);
  EXPECT_EQ(scene->sphereLightMap.texels[256 * 512 + 256], Texel(52, 130, 95, 0));
  EXPECT_EQ(scene->spotLightMap.texels[0], Texel(1, 23, 1, 0xFF));
  EXPECT_EQ(scene->spotLightMap.texels[361 * 512 + 361], Texel(25, 255, 255, 0xFF));
  EXPECT_EQ(scene->noiseTexture.texels[0], 105);
  EXPECT_EQ(scene->noiseTexture.texels[262143], 108);
  EXPECT_EQ(scene->stripeTexture.texels[16], 0x00FF0000u);
  // Texture coordinates were made: none is left at the zero it started with.
  for (uint32_t i = 0; i < scene->mesh.vertexCount; ++i) {
    // 128 and 192 are the lowest values the spherical mapping can give: 256 less a half turn's 128
    // for u, and 256 less 64 for v.
    ASSERT_GE(scene->mesh.texCoords[i].u, 128) << i;
    ASSERT_GE(scene->mesh.texCoords[i].v, 192) << i;
  }
}
