#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "filler_adapters.h"
#include "knot_frames.h"
#include "render/frame.h"
#include "render/modulated_span.h"
#include "render/modulated_triangle.h"

namespace {

using filler_model::Modulated;
using filler_model::Screen;
using filler_model::SpanForm;
using filler_model::Vertex;

struct ModulatedFace {
  ScreenVertex v[3];
  TexCoord tex[3];
  ShadeColor shade[3];
};

void ModelModulatedTriangle(const ModulatedFace& f, const Image32& texture, Screen& screen) {
  Vertex m[3];
  for (int i = 0; i < 3; ++i)
    m[i] = {f.v[i].y,
            {f.v[i].x, f.v[i].depth, int16_t(f.shade[i].blue), int16_t(f.shade[i].green), int16_t(f.shade[i].red),
             f.tex[i].u, f.tex[i].v}};
  filler_model::ModelTriangle(Modulated{{}, &texture}, m, screen);
}

void Draw(const ModulatedFace& f, const Image32& texture, Screen& screen) {
  DrawModulatedTriangle(f.v, f.tex, f.shade, texture, *screen.color, *screen.depth);
}

std::unique_ptr<Image32> MakeSolidTexture(uint32_t texel) {
  auto image = std::make_unique<Image32>();
  std::fill(std::begin(image->texels), std::end(image->texels), texel);
  return image;
}

// A span of constant colour and coordinates, from column 10 to 19 of row 4.
uint32_t ConstantSpanPixel(const Image32& texture, ShadeColor shade, int32_t u, int32_t v) {
  Screen screen;
  screen.Reset();
  EdgeValues<kModulatedCount> a{{10 * 256, 0, shade.blue * 256, shade.green * 256, shade.red * 256, u, v}};
  EdgeValues<kModulatedCount> b = a;
  b.q[0] = 20 * 256;
  filler_model::DrawRuleSpan(ModulatedRule{{}, texture}, 4, a, b, *screen.color, *screen.depth);
  for (int x = 11; x < 20; ++x) EXPECT_EQ(screen.color->pixels[4 * 800 + x], screen.color->pixels[4 * 800 + 10]);
  EXPECT_EQ(screen.depth->cells[4 * 800 + 20], kDepthReset);
  return screen.color->pixels[4 * 800 + 10];
}

}  // namespace

TEST(ModulatedTriangleTest, TexelTimesColourFloorsEachChannel) {
  struct Case {
    uint32_t texel;
    ShadeColor shade;
    uint32_t pixel;
  };
  const Case cases[] = {
      {0xFFFFFFFF, {200, 100, 50}, 0x003163C7},  // white: c - 1 in every channel, fourth byte 0
      {0x00FF0000, {200, 100, 50}, 0x00310000},  // red stripe texel: red c_r - 1 only
      {0x00FF0000, {255, 255, 255}, 0x00FE0000},
      {0x00FF0000, {90, 80, 1}, 0x00000000},  // c_r = 1 gives 0
      {0x00FF0000, {90, 80, 0}, 0x00000000},
      {0x00FF4D00, {255, 0, 128}, 0x007F0000},  // a zero texel channel and a zero colour channel
      {0x12808080, {128, 64, 2}, 0x00012040},   // 128 x 128 / 256 = 64, 128 x 64 / 256 = 32, 128 x 2 / 256 = 1
  };
  for (const Case& c : cases) {
    const auto texture = MakeSolidTexture(c.texel);
    EXPECT_EQ(ConstantSpanPixel(*texture, c.shade, 200 * 256, 250 * 256), c.pixel) << std::hex << c.texel;
    // The same through the triangle setup: equal corners, equal pixels.
    Screen screen;
    screen.Reset();
    const ModulatedFace f = {
        {{-30, 20, 5}, {500, 60, 9}, {100, 300, 1}}, {{140, 200}, {140, 200}, {140, 200}}, {c.shade, c.shade, c.shade}};
    Draw(f, *texture, screen);
    int drawn = 0;
    for (int i = 0; i < kScreenPixels; ++i)
      if (screen.depth->cells[i] != kDepthReset) {
        ++drawn;
        ASSERT_EQ(screen.color->pixels[i], c.pixel) << i;
      }
    EXPECT_GT(drawn, 50000);
  }
}

TEST(ModulatedTriangleTest, HalfOfAnEdgeColourCarriesIntoTheSpanSlope) {
  // The long edge runs from blue 0 to blue 255 over two rows and hands row 1
  // the value 127.5; the span to blue 0 at column 255 then has slope -128,
  // so columns 0, 1, 2 carry 127.5, 127.0, 126.5. With the half dropped they
  // would carry 127, 126.5, 126.0.
  const auto white = MakeSolidTexture(0xFFFFFFFF);
  Screen screen;
  screen.Reset();
  const ModulatedFace f = {
      {{0, 0, 0}, {255, 1, 0}, {0, 2, 0}}, {{300, 300}, {300, 300}, {300, 300}}, {{0, 0, 0}, {0, 0, 0}, {255, 0, 0}}};
  Draw(f, *white, screen);
  const uint32_t* row = screen.color->pixels + 800;
  EXPECT_EQ(row[0], 126u);  // white under 127 gives 126
  EXPECT_EQ(row[1], 126u);
  EXPECT_EQ(row[2], 125u);
  EXPECT_EQ(screen.depth->cells[0], kDepthReset);  // row 0 is an empty span
}

TEST(ModulatedTriangleTest, CoordinatesFloorToTheirTexel) {
  // u = 384.5, v = 191.99 (191.98828 in 24.8) reads row 191, column 384.
  auto texture = MakeSolidTexture(0);
  texture->texels[191 * 512 + 384] = 0x00FFFFFF;
  EXPECT_EQ(ConstantSpanPixel(*texture, {255, 255, 255}, 384 * 256 + 128, 49149), 0x00FEFEFEu);
  EXPECT_EQ(ConstantSpanPixel(*texture, {255, 255, 255}, 384 * 256 + 128, 49152), 0u);  // 192.0: the next row
}

TEST(ModulatedTriangleTest, NegativeCoordinatesEnterAsUnsignedValues) {
  // u = -256 enters as 65280: column 65280 of row 10 spills 127 rows on, to
  // row 137, column 256 (a signed entry would read row 9, column 256).
  auto texture = MakeSolidTexture(0);
  texture->texels[137 * 512 + 256] = 0x00FFFFFF;
  Screen screen;
  screen.Reset();
  const ModulatedFace f = {{{10, 10, 0}, {90, 12, 0}, {30, 60, 0}},
                           {{-256, 10}, {-256, 10}, {-256, 10}},
                           {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}}};
  Draw(f, *texture, screen);
  EXPECT_EQ(screen.color->pixels[30 * 800 + 30], 0x00FEFEFEu);
}

// Every pixel loop on random clipped spans, the span setup on random ends,
// and whole faces: around the screen with the mesh's ranges of colours and
// coordinates, and with everything over its whole 16-bit range.
TEST(ModulatedTriangleTest, EveryFormMatchesTheModel) {
  std::mt19937 rng(12);
  filler_model::Images images;
  images.Randomize(rng, 0);
  const Modulated modulated{{}, images.texture.get()};
  for (uint32_t seed : {1u, 2u, 3u}) EXPECT_EQ(filler_model::CompareSpanForms(modulated, seed, 20000), "") << seed;
  const filler_model::Outcome spans = filler_model::CompareSpans(modulated, 4, 20000);
  EXPECT_EQ(spans.difference, "");
  EXPECT_GT(spans.drawn, 100000);
  auto pick = [](std::mt19937& r, int lo, int hi) { return int16_t(std::uniform_int_distribution<int>(lo, hi)(r)); };
  const filler_model::Outcome near =
      filler_model::CompareTriangles(modulated, 31, 1500, -2000 << 8, 2000 << 8, [&](std::mt19937& r, bool) {
        return Vertex{pick(r, -200, 650),
                      {pick(r, -200, 1000), pick(r, -2000, 2000), pick(r, 0, 255), pick(r, 0, 255), pick(r, 0, 255),
                       pick(r, 128, 384), pick(r, 192, 320)}};
      });
  EXPECT_EQ(near.difference, "");
  EXPECT_GT(near.drawn, 100000);
  const filler_model::Outcome wide =
      filler_model::CompareTriangles(modulated, 32, 800, -2000 << 8, 2000 << 8, [&](std::mt19937& r, bool) {
        Vertex v{pick(r, -32768, 32767), {}};
        for (int i = 0; i < kModulatedCount; ++i) v.q[i] = pick(r, -32768, 32767);
        return v;
      });
  EXPECT_EQ(wide.difference, "");
  EXPECT_GT(wide.drawn, 10000);
}

// Whole frames of mode 5 as the program draws them, against the model fed
// face by face with inputs derived by the rules.
TEST(ModulatedTriangleTest, KnotFramesMatchTheModel) {
  Scene& scene = knot_frames::PreparedScene();
  Screen model;
  for (float scale : {10.0f, 57.0f})
    for (uint32_t frame : {0u, 37u, 200u}) {
      knot_frames::RenderKnotFrame(scene, 5, scale, frame);
      model.Reset();
      for (uint32_t f = 0; f < scene.mesh.faceCount; ++f) {
        const knot_frames::FaceInputs in = knot_frames::InputsOf(scene, f);
        ModelModulatedTriangle(
            {{in.v[0], in.v[1], in.v[2]}, {in.tex[0], in.tex[1], in.tex[2]}, {in.shade[0], in.shade[1], in.shade[2]}},
            scene.stripeTexture, model);
      }
      EXPECT_GT(model.Drawn(), 50000) << "scale " << scale << " frame " << frame;
      EXPECT_TRUE(knot_frames::SameBuffers(scene, *model.color, *model.depth))
          << "scale " << scale << " frame " << frame;
    }
  knot_frames::ResetView(scene);
}
