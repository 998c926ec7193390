#include <gtest/gtest.h>

#include <random>

#include "filler_adapters.h"
#include "knot_frames.h"
#include "render/frame.h"
#include "render/textured_span.h"
#include "render/textured_triangle.h"

namespace {

using filler_model::Screen;
using filler_model::SpanForm;
using filler_model::Textured;
using filler_model::Vertex;

struct TexturedFace {
  ScreenVertex v[3];
  TexCoord c[3];
};

void ModelTexturedTriangle(const ScreenVertex v[3], const TexCoord c[3], const Image32& image, Screen& screen) {
  Vertex m[3];
  for (int i = 0; i < 3; ++i) m[i] = {v[i].y, {v[i].x, c[i].u, c[i].v, v[i].depth}};
  filler_model::ModelTriangle(Textured{&image}, m, screen);
}

// A texture whose texels name their own index, with a fourth byte that
// differs from texel to texel, so a pixel tells which texel it came from.
std::unique_ptr<Image32> MakeIndexTexture() {
  auto image = std::make_unique<Image32>();
  for (uint32_t i = 0; i < kMapTexels; ++i) image->texels[i] = i | (((i * 7u + 0x35u) & 0xFFu) << 24);
  return image;
}

// Draws the face with the filler and with the model on fresh screens;
// returns the number of pixels the filler drew, or -1 if the two differ.
int DrawAndCompare(const TexturedFace& f, const Image32& image) {
  Screen drawn, model;
  drawn.Reset();
  model.Reset();
  DrawTexturedTriangle(f.v, f.c, image, *drawn.color, *drawn.depth);
  ModelTexturedTriangle(f.v, f.c, image, model);
  return drawn == model ? drawn.Drawn() : -1;
}

}  // namespace

TEST(TexturedTriangleTest, OneCornerOutsideTheImageSkipsTheWholeFace) {
  const auto image = MakeIndexTexture();
  const ScreenVertex v[3] = {{100, 50, 10}, {300, 60, 20}, {180, 200, 30}};
  const TexturedFace inside = {{v[0], v[1], v[2]}, {{0, 0}, {511, 100}, {200, 511}}};
  ASSERT_GT(DrawAndCompare(inside, *image), 1000);
  const TexCoord badCorners[] = {{100, 512}, {-1, 100}, {512, 0}, {0, -1}, {-32768, 32767}};
  for (const TexCoord bad : badCorners)
    for (int corner = 0; corner < 3; ++corner) {
      TexturedFace f = inside;
      f.c[corner] = bad;
      EXPECT_EQ(DrawAndCompare(f, *image), 0) << "u " << bad.u << " v " << bad.v << " at corner " << corner;
    }
}

TEST(TexturedTriangleTest, FacesOffTheScreenDrawNothing) {
  const auto image = MakeIndexTexture();
  const TexturedFace faces[] = {
      {{{800, 450, 0}, {900, 500, 0}, {850, 600, 0}}, {{0, 0}, {10, 10}, {20, 0}}},  // below and right
      {{{100, 450, 0}, {900, 460, 0}, {300, 600, 0}}, {{0, 0}, {10, 10}, {20, 0}}},  // below, reaching x < 800
      {{{-10, 10, 0}, {-300, 50, 0}, {-1, 90, 0}}, {{0, 0}, {10, 10}, {20, 0}}},     // left
      {{{10, -10, 0}, {300, -50, 0}, {100, -1, 0}}, {{0, 0}, {10, 10}, {20, 0}}},    // above
      {{{900, 10, 0}, {1000, 50, 0}, {800, 90, 0}}, {{0, 0}, {10, 10}, {20, 0}}},    // right
  };
  for (const TexturedFace& f : faces) EXPECT_EQ(DrawAndCompare(f, *image), 0) << f.v[0].x << "," << f.v[0].y;
}

TEST(TexturedTriangleTest, CoordinatesFloorToTheirTexelWithAllFourBytes) {
  const auto image = MakeIndexTexture();
  Screen screen;
  screen.Reset();
  // u = 300.75, v = 200.25 at every pixel of the span.
  const EdgeValues<kTexturedCount> a{{10 * 256, 300 * 256 + 192, 200 * 256 + 64, 77}};
  EdgeValues<kTexturedCount> b = a;
  b.q[0] = 30 * 256;
  filler_model::DrawRuleSpan(TexturedRule{{}, *image}, 5, a, b, *screen.color, *screen.depth);
  const uint32_t texel = image->texels[200 * 512 + 300];
  EXPECT_EQ(texel >> 24, ((200u * 512 + 300) * 7 + 0x35) & 0xFF);  // a fourth byte that is not 0 or 0xFF
  for (int x = 10; x < 30; ++x) {
    EXPECT_EQ(screen.color->pixels[5 * 800 + x], texel) << x;
    EXPECT_EQ(screen.depth->cells[5 * 800 + x], 77) << x;
  }
  EXPECT_EQ(screen.color->pixels[5 * 800 + 9], 0u);
  EXPECT_EQ(screen.color->pixels[5 * 800 + 30], 0u);  // the right end is exclusive
}

TEST(TexturedTriangleTest, LeftClipAdvancesByWholeSlopesAndEqualDepthFails) {
  const auto image = MakeIndexTexture();
  Screen screen;
  screen.Reset();
  // Columns -3 to 2, u from 10 to 60: 10 texels per column, so column 0 reads
  // column 40 and column 1 reads 50; depth 1000 - 2 per column.
  const EdgeValues<kTexturedCount> shortEnd{{2 * 256, 60 * 256, 7 * 256, 1000 - 10}};
  const EdgeValues<kTexturedCount> longEnd{{-3 * 256, 10 * 256, 7 * 256, 1000}};
  screen.depth->cells[3 * 800 + 1] = 1000 - 8;  // equal to the depth of column 1
  filler_model::DrawRuleSpan(TexturedRule{{}, *image}, 3, longEnd, shortEnd, *screen.color, *screen.depth);
  EXPECT_EQ(screen.color->pixels[3 * 800 + 0], image->texels[7 * 512 + 40]);
  EXPECT_EQ(screen.depth->cells[3 * 800 + 0], 1000 - 6);
  EXPECT_EQ(screen.color->pixels[3 * 800 + 1], 0u);
  EXPECT_EQ(screen.depth->cells[3 * 800 + 1], 1000 - 8);
  EXPECT_EQ(screen.depth->cells[3 * 800 + 2], kDepthReset);
}

TEST(TexturedTriangleTest, OneSharedCoordinateShowsOneTexel) {
  const auto image = MakeIndexTexture();
  Screen screen;
  screen.Reset();
  const ScreenVertex v[3] = {{-40, 30, 500}, {600, 10, -200}, {250, 300, 900}};
  const TexCoord c[3] = {{123, 456}, {123, 456}, {123, 456}};
  DrawTexturedTriangle(v, c, *image, *screen.color, *screen.depth);
  int drawn = 0;
  for (int i = 0; i < kScreenPixels; ++i)
    if (screen.depth->cells[i] != kDepthReset) {
      ++drawn;
      ASSERT_EQ(screen.color->pixels[i], image->texels[456 * 512 + 123]) << i;
    }
  EXPECT_GT(drawn, 50000);
}

// Every pixel loop on random clipped spans, the span setup on random ends,
// and whole faces: around the screen with coordinates inside the image, and
// over the whole signed 16-bit range with coordinates inside it or anywhere
// (then almost every face is skipped by the guard).
TEST(TexturedTriangleTest, EveryFormMatchesTheModel) {
  std::mt19937 rng(11);
  filler_model::Images images;
  images.Randomize(rng, 0);
  const Textured textured{images.texture.get()};
  for (uint32_t seed : {1u, 2u, 3u}) EXPECT_EQ(filler_model::CompareSpanForms(textured, seed, 20000), "") << seed;
  const filler_model::Outcome spans = filler_model::CompareSpans(textured, 4, 20000);
  EXPECT_EQ(spans.difference, "");
  EXPECT_GT(spans.drawn, 100000);
  auto pick = [](std::mt19937& r, int lo, int hi) { return int16_t(std::uniform_int_distribution<int>(lo, hi)(r)); };
  const filler_model::Outcome near =
      filler_model::CompareTriangles(textured, 21, 1500, -2000 << 8, 2000 << 8, [&](std::mt19937& r, bool) {
        return Vertex{pick(r, -200, 650),
                      {pick(r, -200, 1000), pick(r, 0, 511), pick(r, 0, 511), pick(r, -2000, 2000)}};
      });
  EXPECT_EQ(near.difference, "");
  EXPECT_GT(near.drawn, 100000);
  for (const bool anyCoordinate : {false, true}) {
    const filler_model::Outcome wide = filler_model::CompareTriangles(
        textured, 22 + anyCoordinate, 800, -2000 << 8, 2000 << 8, [&](std::mt19937& r, bool) {
          const int lo = anyCoordinate ? -32768 : 0, hi = anyCoordinate ? 32767 : 511;
          return Vertex{pick(r, -32768, 32767),
                        {pick(r, -32768, 32767), pick(r, lo, hi), pick(r, lo, hi), pick(r, -32768, 32767)}};
        });
    EXPECT_EQ(wide.difference, "") << anyCoordinate;
    EXPECT_GE(wide.drawn, anyCoordinate ? 0 : 10000) << anyCoordinate;
  }
}

// Whole frames of modes 2 and 4 as the program draws them, against the model
// fed face by face with inputs derived by the rules.
TEST(TexturedTriangleTest, KnotFramesMatchTheModel) {
  Scene& scene = knot_frames::PreparedScene();
  Screen model;
  int drawn = 0;
  for (int mode : {2, 4})
    for (float scale : {10.0f, 57.0f})
      for (uint32_t frame : {0u, 37u, 200u}) {
        knot_frames::RenderKnotFrame(scene, mode, scale, frame);
        model.Reset();
        const Image32& image = mode == 2 ? scene.spotLightMap : scene.stripeTexture;
        for (uint32_t f = 0; f < scene.mesh.faceCount; ++f) {
          const knot_frames::FaceInputs in = knot_frames::InputsOf(scene, f);
          ModelTexturedTriangle(in.v, mode == 2 ? in.map : in.tex, image, model);
        }
        EXPECT_TRUE(knot_frames::SameBuffers(scene, *model.color, *model.depth))
            << "mode " << mode << " scale " << scale << " frame " << frame;
        drawn += model.Drawn();
      }
  EXPECT_GT(drawn, 12 * 50000);
  knot_frames::ResetView(scene);
}
