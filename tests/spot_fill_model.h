#pragma once
// The plain rule of the fillers of render modes 3, 6 and 7, written out
// step by step for the tests to compare against: every row of the walk is
// stepped (none skipped), every pixel handled alone, 64-bit arithmetic
// wrapped to 32 bits by hand. Kept apart from the shared walk on purpose.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "render/shading_inputs.h"
#include "render/spot_fill.h"
#include "scene/state.h"
#include "model_walk.h"

namespace spot_model {

enum class Mode { kBumpSpot, kSpotStripe, kBumpSpotStripe };

struct Images {
  const Image8* noise;
  const Image32* spotMap;
  const Image32* stripes;
};

// x, y, depth, u, v, mx, my of one vertex.
struct Vertex {
  int16_t x, y, depth, u, v, mx, my;
};

inline int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
inline int16_t Wrap16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }

inline int32_t Truncate(int64_t n, int64_t d) { return d == 0 ? 0 : Wrap32(n / d); }

inline int32_t RoundFloat(float f) {
  if (std::isnan(f) || f < -2147483648.0f || f >= 2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(std::nearbyint(static_cast<double>(f)));
}

// Quantity order: 0 x, 1 depth, 2 u, 3 v, 4 mx, 5 my.
inline int32_t EdgeIncrement(Mode mode, int q, int16_t delta, int16_t dy) {
  if (dy == 0) return 0;
  if (mode == Mode::kBumpSpotStripe) {
    const float rows = static_cast<float>(dy) / 255.0f;
    return RoundFloat(static_cast<float>(delta) / rows);
  }
  if (mode == Mode::kBumpSpot && q >= 2) {
    const float rows = static_cast<float>(dy) / 255.0f;
    const float reciprocal = 1.0f / rows;
    return RoundFloat(static_cast<float>(delta) * reciprocal);
  }
  return Truncate(static_cast<int64_t>(delta) * 256, dy);
}

inline int32_t PixelIncrement(Mode mode, int q, int32_t left, int32_t right, int16_t width) {
  const int32_t diff = Wrap32(static_cast<int64_t>(right) - left);
  if (mode == Mode::kBumpSpotStripe || q >= 2) {
    if (width == 0) return 0;
    return RoundFloat(static_cast<float>(diff) / static_cast<float>(width));
  }
  return Truncate(diff, width);
}

inline uint32_t Index(int32_t column, int32_t row) {
  const int64_t linear = static_cast<int64_t>(row) * 512 + column;
  return static_cast<uint32_t>(((linear % 262144) + 262144) % 262144);
}

inline uint32_t Product(uint32_t s, uint32_t t) {
  uint32_t r = 0;
  for (int b = 0; b < 4; ++b) {
    const uint32_t x = (s >> (8 * b)) & 255u, y = (t >> (8 * b)) & 255u;
    r |= ((x * y) / 256u) << (8 * b);
  }
  return r;
}

inline uint32_t BumpSpot(int32_t u, int32_t v, int32_t mx, int32_t my, const Images& im) {
  const int64_t c = static_cast<int64_t>(v >> 8) * 512 + (u >> 8);
  auto noise = [&](int64_t i) { return static_cast<int32_t>(im.noise->texels[((i % 262144) + 262144) % 262144]); };
  const int32_t gx = noise(c - 1) - noise(c + 1);
  const int32_t gy = noise(c - 512) - noise(c + 512);
  if (mx < 0 || my < 0) return 0;
  const int64_t column = gx + static_cast<int64_t>(mx >> 8);
  const int64_t row = gy + static_cast<int64_t>(my >> 8);
  if (column < 0 || column > 511 || row < 0 || row > 511) return 0;
  return im.spotMap->texels[row * 512 + column];
}

inline uint32_t Color(Mode mode, int32_t u, int32_t v, int32_t mx, int32_t my, const Images& im) {
  switch (mode) {
    case Mode::kBumpSpot:
      return BumpSpot(u, v, mx, my, im);
    case Mode::kSpotStripe:
      return Product(im.spotMap->texels[Index(mx >> 8, my >> 8)], im.stripes->texels[Index(u >> 8, v >> 8)]) |
             0xFF000000u;
    case Mode::kBumpSpotStripe:
      return Product(BumpSpot(u, v, mx, my, im), im.stripes->texels[Index(u >> 8, v >> 8)]);
  }
  return 0;
}

// The pixel loop from a clipped left column: `count` pixels, values[0..4] =
// depth, u, v, mx, my at the first one.
inline void Pixels(Mode mode, int32_t row, int32_t left, int32_t count, const int32_t start[5], const int32_t step[5],
                   const Images& im, ColorBuffer& color, DepthBuffer& depth) {
  int32_t q[5];
  for (int i = 0; i < 5; ++i) q[i] = start[i];
  for (int32_t k = 0; k < count; ++k) {
    const int32_t cell = row * 800 + left + k;
    if (q[0] < depth.cells[cell]) {
      color.pixels[cell] = Color(mode, q[1], q[2], q[3], q[4], im);
      depth.cells[cell] = q[0];
    }
    for (int i = 0; i < 5; ++i) q[i] = Wrap32(static_cast<int64_t>(q[i]) + step[i]);
  }
}

// One span: end a from the long edge, end b from the short edge, each
// x (24.8) then depth, u, v, mx, my.
inline void Span(Mode mode, int32_t row, const int32_t a[6], const int32_t b[6], const Images& im, ColorBuffer& color,
                 DepthBuffer& depth) {
  if (row < 0 || row >= 450) return;
  int32_t xa = a[0] >> 8, xb = b[0] >> 8;
  if (xa == xb) return;
  const int32_t* l = a;
  const int32_t* r = b;
  if (xb < xa) {
    std::swap(l, r);
    std::swap(xa, xb);
  }
  if (xa >= 800 || xb <= 0) return;
  const int16_t width = Wrap16(xb - xa);
  int32_t start[5], step[5];
  for (int i = 0; i < 5; ++i) {
    step[i] = PixelIncrement(mode, i + 1, l[i + 1], r[i + 1], width);
    start[i] = l[i + 1];
  }
  if (xa < 0) {
    for (int i = 0; i < 5; ++i)
      start[i] = Wrap32(static_cast<int64_t>(start[i]) + Wrap32(static_cast<int64_t>(step[i]) * -xa));
    xa = 0;
  }
  if (xb > 800) xb = 800;
  Pixels(mode, row, xa, xb - xa, start, step, im, color, depth);
}

inline void Triangle(Mode mode, Vertex v[3], const Images& im, ColorBuffer& color, DepthBuffer& depth) {
  if (model_walk::SortAndReject(v, [](const Vertex& p) { return p.x; })) return;
  auto values = [](const Vertex& p, int32_t out[6]) {
    const int16_t in[6] = {p.x, p.depth, p.u, p.v, p.mx, p.my};
    for (int i = 0; i < 6; ++i) out[i] = in[i] * 256;
  };
  auto slopes = [&](const Vertex& p, const Vertex& q, int32_t out[6]) {
    const int32_t pv[6] = {p.x, p.depth, p.u, p.v, p.mx, p.my};
    const int32_t qv[6] = {q.x, q.depth, q.u, q.v, q.mx, q.my};
    const int16_t dy = Wrap16(q.y - p.y);
    for (int i = 0; i < 6; ++i) out[i] = EdgeIncrement(mode, i, Wrap16(qv[i] - pv[i]), dy);
  };
  int32_t s01[6], s02[6], s12[6], longEdge[6], shortEdge[6];
  slopes(v[0], v[1], s01);
  slopes(v[0], v[2], s02);
  slopes(v[1], v[2], s12);
  values(v[0], longEdge);
  values(v[0], shortEdge);
  int32_t y = v[0].y;
  for (; y < v[1].y; ++y) {
    Span(mode, y, longEdge, shortEdge, im, color, depth);
    for (int i = 0; i < 6; ++i) {
      longEdge[i] = Wrap32(static_cast<int64_t>(longEdge[i]) + s02[i]);
      shortEdge[i] = Wrap32(static_cast<int64_t>(shortEdge[i]) + s01[i]);
    }
  }
  values(v[1], shortEdge);
  for (; y < v[2].y; ++y) {
    Span(mode, y, longEdge, shortEdge, im, color, depth);
    for (int i = 0; i < 6; ++i) {
      longEdge[i] = Wrap32(static_cast<int64_t>(longEdge[i]) + s02[i]);
      shortEdge[i] = Wrap32(static_cast<int64_t>(shortEdge[i]) + s12[i]);
    }
  }
}

// Images and two sets of buffers (the filler's and the model's) on the heap.
struct Bench {
  std::unique_ptr<Image8> noise = std::make_unique<Image8>();
  std::unique_ptr<Image32> spotMap = std::make_unique<Image32>();
  std::unique_ptr<Image32> stripes = std::make_unique<Image32>();
  std::unique_ptr<ColorBuffer> color = std::make_unique<ColorBuffer>();
  std::unique_ptr<DepthBuffer> depth = std::make_unique<DepthBuffer>();
  std::unique_ptr<ColorBuffer> modelColor = std::make_unique<ColorBuffer>();
  std::unique_ptr<DepthBuffer> modelDepth = std::make_unique<DepthBuffer>();

  Images images() const { return {noise.get(), spotMap.get(), stripes.get()}; }

  // Random texels everywhere; `noiseRange` bounds the noise bytes, so a small
  // one keeps most displaced positions on the map.
  void RandomImages(std::mt19937& rng, int noiseRange) {
    std::uniform_int_distribution<int> height(0, noiseRange);
    for (uint8_t& t : noise->texels) t = static_cast<uint8_t>(height(rng));
    for (uint32_t& t : spotMap->texels) t = static_cast<uint32_t>(rng());
    for (uint32_t& t : stripes->texels) t = static_cast<uint32_t>(rng());
  }

  // The same random start in both sets: colours, and depths around the
  // range the vertices can produce so that tests pass and fail.
  void RandomBuffers(std::mt19937& rng) {
    std::uniform_int_distribution<int32_t> cell(-40000 * 256, 40000 * 256);
    for (int i = 0; i < kScreenPixels; ++i) {
      color->pixels[i] = static_cast<uint32_t>(rng());
      depth->cells[i] = cell(rng);
    }
    Sync();
  }

  void ClearBuffers(uint32_t pixel, int32_t cell) {
    for (int i = 0; i < kScreenPixels; ++i) {
      color->pixels[i] = pixel;
      depth->cells[i] = cell;
    }
    Sync();
  }

  void Sync() {
    std::memcpy(modelColor.get(), color.get(), sizeof(ColorBuffer));
    std::memcpy(modelDepth.get(), depth.get(), sizeof(DepthBuffer));
  }

  bool Same() const {
    return std::memcmp(modelColor.get(), color.get(), sizeof(ColorBuffer)) == 0 &&
           std::memcmp(modelDepth.get(), depth.get(), sizeof(DepthBuffer)) == 0;
  }

  // Number of pixels that differ from the given fill (colour or depth).
  int ChangedCells(uint32_t pixel, int32_t cell) const {
    int changed = 0;
    for (int i = 0; i < kScreenPixels; ++i) changed += color->pixels[i] != pixel || depth->cells[i] != cell;
    return changed;
  }

  bool SameRow(int row) const {
    const size_t first = static_cast<size_t>(row) * 800, bytes = 800 * 4;
    return std::memcmp(modelColor->pixels + first, color->pixels + first, bytes) == 0 &&
           std::memcmp(modelDepth->cells + first, depth->cells + first, bytes) == 0;
  }

  uint32_t Pixel(int x, int y) const { return color->pixels[y * 800 + x]; }
  int32_t Depth(int x, int y) const { return depth->cells[y * 800 + x]; }
};

// A random vertex: `wide` draws every value from the whole signed 16-bit
// range, otherwise positions near the screen and attributes as the mesh has.
inline Vertex RandomVertex(std::mt19937& rng, bool wide) {
  auto pick = [&](int lo, int hi) { return static_cast<int16_t>(std::uniform_int_distribution<int>(lo, hi)(rng)); };
  if (wide) {
    return {pick(-32768, 32767), pick(-32768, 32767), pick(-32768, 32767), pick(-32768, 32767),
            pick(-32768, 32767), pick(-32768, 32767), pick(-32768, 32767)};
  }
  return {pick(-100, 900), pick(-60, 500), pick(900, 1100), pick(0, 520), pick(0, 520), pick(0, 510), pick(0, 510)};
}

inline void Split(const Vertex v[3], ScreenVertex screen[3], TexCoord tex[3], MapCoord map[3]) {
  for (int i = 0; i < 3; ++i) {
    screen[i] = {v[i].x, v[i].y, v[i].depth};
    tex[i] = {v[i].u, v[i].v};
    map[i] = {v[i].mx, v[i].my};
  }
}

inline void ModelTriangle(Mode mode, const Vertex v[3], Bench& b) {
  Vertex copy[3] = {v[0], v[1], v[2]};
  Triangle(mode, copy, b.images(), *b.modelColor, *b.modelDepth);
}

inline void ModelSpan(Mode mode, int32_t row, const SpotEnd& a, const SpotEnd& e, Bench& b) {
  Span(mode, row, a.q, e.q, b.images(), *b.modelColor, *b.modelDepth);
}

// A clipped span as the span setup hands it on: `wide` takes values and
// increments from the whole 32-bit range, otherwise the ranges the mesh gives
// (map positions a little below 0 included). Short spans of every length are
// frequent.
inline SpotSpan RandomSpan(std::mt19937& rng, bool wide) {
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  SpotSpan s{};
  s.row = pick(0, 449);
  s.left = pick(0, 799);
  const int32_t room = 800 - s.left;
  s.count = pick(0, 3) == 0 ? pick(1, room) : pick(1, room < 40 ? room : 40);
  s.value[0] = s.left;
  s.step[0] = 1;
  if (wide) {
    for (int i = 1; i < kSpotCount; ++i) {
      s.value[i] = static_cast<int32_t>(rng());
      s.step[i] = static_cast<int32_t>(rng());
    }
    return s;
  }
  s.value[kSpotDepth] = pick(-40000 * 256, 40000 * 256);
  s.step[kSpotDepth] = pick(-3000, 3000);
  // Increments of a quarter texel, of about a texel (as along most spans of
  // the mesh) and of a few texels.
  const int32_t scales[3] = {64, 300, 3 * 256};
  const int32_t scale = scales[pick(0, 2)];
  for (int i = kSpotU; i < kSpotCount; ++i) {
    s.value[i] = pick(-2 * 256, 520 * 256);
    s.step[i] = pick(-scale, scale);
  }
  return s;
}

// Random spans (as RandomSpan) that end at the last pixel of the buffers,
// every length from 1 to 20: the grouped forms' last group cannot be read
// whole there.
inline std::vector<SpotSpan> SpansAtTheBufferEnd(std::mt19937& rng) {
  std::vector<SpotSpan> spans;
  for (int32_t count = 1; count <= 20; ++count) {
    SpotSpan s = RandomSpan(rng, false);
    s.row = 449;
    s.left = 800 - count;
    s.count = count;
    s.value[0] = s.left;
    s.value[kSpotDepth] = -40000 * 256;  // every pixel passes
    spans.push_back(s);
  }
  return spans;
}

// Runs `fill` on the span and the model's pixel loop on the model's buffers;
// true when the row came out the same. Both rows are put back as they were.
template <class Fill>
bool FillAgrees(Mode mode, const SpotSpan& s, Bench& b, Fill&& fill) {
  const size_t first = static_cast<size_t>(s.row) * 800;
  uint32_t savedColor[800];
  int32_t savedDepth[800];
  std::memcpy(savedColor, b.color->pixels + first, sizeof savedColor);
  std::memcpy(savedDepth, b.depth->cells + first, sizeof savedDepth);
  const int32_t start[5] = {s.value[1], s.value[2], s.value[3], s.value[4], s.value[5]};
  const int32_t step[5] = {s.step[1], s.step[2], s.step[3], s.step[4], s.step[5]};
  Pixels(mode, s.row, s.left, s.count, start, step, b.images(), *b.modelColor, *b.modelDepth);
  fill(s);
  const bool same = b.SameRow(s.row);
  for (ColorBuffer* c : {b.color.get(), b.modelColor.get()})
    std::memcpy(c->pixels + first, savedColor, sizeof savedColor);
  for (DepthBuffer* d : {b.depth.get(), b.modelDepth.get()})
    std::memcpy(d->cells + first, savedDepth, sizeof savedDepth);
  return same;
}

// A random span end: x anywhere from well left of the screen to well right
// of it (with a fraction), values as RandomSpan picks them.
inline SpotEnd RandomEnd(std::mt19937& rng, bool wide) {
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  SpotEnd e{};
  e.q[0] = wide && pick(0, 3) == 0 ? static_cast<int32_t>(rng()) : pick(-300 * 256, 1100 * 256);
  const SpotSpan s = RandomSpan(rng, wide);
  for (int i = 1; i < kSpotCount; ++i) e.q[i] = s.value[i];
  return e;
}

}  // namespace spot_model
