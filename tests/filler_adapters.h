#pragma once
// The seven fillers as the comparisons see them (filler_checks.h); for
// modes 3, 6 and 7 also the corners their tests write, a square of
// constant attributes and the whole comparison.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "filler_checks.h"
#include "render/bump_spot_span.h"
#include "render/bump_spot_stripe_span.h"
#include "render/bump_spot_stripe_triangle.h"
#include "render/bump_spot_triangle.h"
#include "render/flat_span.h"
#include "render/flat_triangle.h"
#include "render/gouraud_span.h"
#include "render/gouraud_triangle.h"
#include "render/modulated_span.h"
#include "render/modulated_triangle.h"
#include "render/spot_stripe_span.h"
#include "render/spot_stripe_triangle.h"
#include "render/textured_span.h"
#include "render/textured_triangle.h"

namespace filler_model {

// The flat filler as the comparisons see it, in one colour.
struct Flat : EveryFace {
  static constexpr int kCount = kFlatCount;
  uint32_t faceColor;
  Rules rules = FlatRules();

  uint32_t Colour(const int32_t*) const { return faceColor | 0xFF000000u; }
  FlatRule Rule() const { return {{}, faceColor | 0xFF000000u}; }
  void DrawTriangle(const Vertex v[3], Screen& screen) const {
    ScreenVertex corner[3];
    for (int i = 0; i < 3; ++i) corner[i] = {v[i].q[0], v[i].y, v[i].q[1]};
    DrawFlatTriangle(corner, faceColor, *screen.color, *screen.depth);
  }
};

// The Gouraud filler as the comparisons see it.
struct Gouraud : EveryFace {
  static constexpr int kCount = kGouraudCount;
  Rules rules = GouraudRules();

  uint32_t Colour(const int32_t* q) const { return GouraudColour(q); }
  GouraudRule Rule() const { return {}; }
  void DrawTriangle(const Vertex v[3], Screen& screen) const {
    ScreenVertex corner[3];
    ShadeColor shade[3];
    for (int i = 0; i < 3; ++i) {
      corner[i] = {v[i].q[0], v[i].y, v[i].q[1]};
      shade[i] = {uint16_t(v[i].q[2]), uint16_t(v[i].q[3]), uint16_t(v[i].q[4])};
    }
    DrawGouraudTriangle(corner, shade, *screen.color, *screen.depth);
  }
};

// The textured filler as the comparisons see it: x, u, v, depth.
struct Textured {
  static constexpr int kCount = kTexturedCount;
  const Image32* image;
  Rules rules = TexturedRules();

  // The early exit below and right of the screen, and the guard: every
  // corner's coordinates inside the image.
  bool DrawsFace(const Vertex v[3]) const {
    bool belowRight = true, inside = true;
    for (int i = 0; i < 3; ++i) {
      belowRight = belowRight && v[i].y >= 450 && v[i].q[0] >= 800;
      inside = inside && v[i].q[1] >= 0 && v[i].q[1] < 512 && v[i].q[2] >= 0 && v[i].q[2] < 512;
    }
    return !belowRight && inside;
  }
  uint32_t Colour(const int32_t* q) const { return image->texels[TexelIndex(q[1] >> 8, q[2] >> 8)]; }
  TexturedRule Rule() const { return {{}, *image}; }
  void DrawTriangle(const Vertex v[3], Screen& screen) const {
    ScreenVertex corner[3];
    TexCoord coord[3];
    for (int i = 0; i < 3; ++i) {
      corner[i] = {v[i].q[0], v[i].y, v[i].q[3]};
      coord[i] = {v[i].q[1], v[i].q[2]};
    }
    DrawTexturedTriangle(corner, coord, *image, *screen.color, *screen.depth);
  }
};

// The modulated filler as the comparisons see it: x, depth, blue, green,
// red, u, v. Its pixel: each texel byte times the integer part of its
// channel (clamped to 0..255), floor(t x c / 256); fourth byte 0.
struct Modulated : EveryFace {
  static constexpr int kCount = kModulatedCount;
  const Image32* texture;
  Rules rules = ModulatedRules();

  uint32_t Colour(const int32_t* q) const {
    const uint32_t texel = texture->texels[TexelIndex(q[5] >> 8, q[6] >> 8)];
    uint32_t pixel = 0;
    for (int c = 0; c < 3; ++c) pixel |= (((texel >> (8 * c)) & 0xFF) * ClampedByte(q[2 + c]) >> 8) << (8 * c);
    return pixel;
  }
  ModulatedRule Rule() const { return {{}, *texture}; }
  void DrawTriangle(const Vertex v[3], Screen& screen) const {
    ScreenVertex corner[3];
    TexCoord tex[3];
    ShadeColor shade[3];
    for (int i = 0; i < 3; ++i) {
      corner[i] = {v[i].q[0], v[i].y, v[i].q[1]};
      shade[i] = {uint16_t(v[i].q[2]), uint16_t(v[i].q[3]), uint16_t(v[i].q[4])};
      tex[i] = {v[i].q[5], v[i].q[6]};
    }
    DrawModulatedTriangle(corner, tex, shade, *texture, *screen.color, *screen.depth);
  }
};

// x, y, depth, u, v, mx, my of one corner.
struct SpotCorner {
  int16_t x, y, depth, u, v, mx, my;
};

inline Vertex ToVertex(const SpotCorner& c) { return {c.y, {c.x, c.depth, c.u, c.v, c.mx, c.my}}; }

// The noise, the light map and the stripes (the texture) of `images`.
template <SpotMode kMode>
struct SpotFiller : EveryFace {
  static constexpr int kCount = kSpotCount;
  const Images* images;
  Rules rules = SpotRules(kMode);

  uint32_t Colour(const int32_t* q) const {
    return SpotColour(kMode, q, *images->noise, *images->light, *images->texture);
  }
  // The mode's own rule record.
  auto Rule() const {
    const Images& im = *images;
    if constexpr (kMode == SpotMode::kBumpSpot) return BumpSpotRule{{}, {}, *im.noise, *im.light};
    if constexpr (kMode == SpotMode::kSpotStripe) return SpotStripeRule{{}, {}, *im.light, *im.texture};
    if constexpr (kMode == SpotMode::kBumpSpotStripe)
      return BumpSpotStripeRule{{}, {}, *im.noise, *im.light, *im.texture};
  }
  void DrawTriangle(const Vertex v[3], Screen& screen) const {
    ScreenVertex corner[3];
    TexCoord tex[3];
    MapCoord map[3];
    for (int i = 0; i < 3; ++i) {
      corner[i] = {v[i].q[0], v[i].y, v[i].q[1]};
      tex[i] = {v[i].q[2], v[i].q[3]};
      map[i] = {v[i].q[4], v[i].q[5]};
    }
    const Images& im = *images;
    if constexpr (kMode == SpotMode::kBumpSpot)
      DrawBumpSpotTriangle(corner, tex, map, *im.noise, *im.light, *screen.color, *screen.depth);
    if constexpr (kMode == SpotMode::kSpotStripe)
      DrawSpotStripeTriangle(corner, tex, map, *im.light, *im.texture, *screen.color, *screen.depth);
    if constexpr (kMode == SpotMode::kBumpSpotStripe)
      DrawBumpSpotStripeTriangle(corner, tex, map, *im.noise, *im.light, *im.texture, *screen.color, *screen.depth);
  }
  // One triangle of the tests' corners, by the widest form or the one asked for.
  void Draw(const SpotCorner c[3], Screen& screen, SpanForm form = simd::WidestSpanForm()) const {
    const Vertex v[3] = {ToVertex(c[0]), ToVertex(c[1]), ToVertex(c[2])};
    DrawTriangleAs(*this, form, v, screen);
  }
};

// A square (100, 100)-(139, 139) of two triangles with constant attributes.
template <class Filler>
void DrawSquare(const Filler& filler, Screen& screen, int16_t depth, int16_t u, int16_t v, int16_t mx, int16_t my) {
  const SpotCorner upper[3] = {
      {100, 100, depth, u, v, mx, my}, {140, 100, depth, u, v, mx, my}, {100, 140, depth, u, v, mx, my}};
  const SpotCorner lower[3] = {
      {140, 100, depth, u, v, mx, my}, {140, 140, depth, u, v, mx, my}, {100, 140, depth, u, v, mx, my}};
  filler.Draw(upper, screen);
  filler.Draw(lower, screen);
}

// A random corner: `wide` draws every value from the whole signed 16-bit
// range, otherwise positions near the screen and attributes as the mesh has.
inline Vertex RandomSpotVertex(std::mt19937& rng, bool wide) {
  auto pick = [&](int lo, int hi) { return static_cast<int16_t>(std::uniform_int_distribution<int>(lo, hi)(rng)); };
  if (wide) {
    Vertex v{pick(-32768, 32767), {}};
    for (int i = 0; i < kSpotCount; ++i) v.q[i] = pick(-32768, 32767);
    return v;
  }
  return {pick(-60, 500), {pick(-100, 900), pick(900, 1100), pick(0, 520), pick(0, 520), pick(0, 510), pick(0, 510)}};
}

// Every pixel loop on random clipped spans, the span setup on random ends
// (rows a little off the screen too), and random triangles by every form,
// each against the model, on the filler's images as they are.
template <SpotMode kMode>
::testing::AssertionResult SpotFillerAgrees(const SpotFiller<kMode>& filler, uint32_t seed) {
  if (const std::string d = CompareSpanForms(filler, seed, 6000); !d.empty())
    return ::testing::AssertionFailure() << "span forms: " << d;
  const Outcome spans = CompareSpans(filler, seed + 1, 3000);
  if (!spans.difference.empty()) return ::testing::AssertionFailure() << "spans: " << spans.difference;
  const Outcome triangles = CompareTriangles(filler, seed + 2, 600, -40000 * 256, 40000 * 256, RandomSpotVertex);
  if (!triangles.difference.empty()) return ::testing::AssertionFailure() << "triangles: " << triangles.difference;
  if (spans.drawn < 10000 || triangles.drawn < 10000)
    return ::testing::AssertionFailure() << "too little drawn: " << spans.drawn << ", " << triangles.drawn;
  return ::testing::AssertionSuccess();
}

}  // namespace filler_model
