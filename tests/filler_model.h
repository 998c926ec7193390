#pragma once
// The fillers' rules written out plainly, for the filler tests to compare
// against bit for bit. One walk serves every filler: a filler is the rule of
// each of its quantities (how its vertex value enters fixed point, how it
// steps along an edge and across a span) and its pixel. Every row is stepped
// from the top vertex (none skipped in closed form), every pixel is handled
// alone, and the arithmetic is done in 64 bits and wrapped to 32 by hand;
// nothing here calls the code under test. Also the tests' buffers and
// images.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <utility>

#include "scene/state.h"

namespace filler_model {

// ---- Arithmetic ------------------------------------------------------------

inline int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
inline int16_t Wrap16(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v))); }

// Signed division toward zero; a zero divisor gives 0, and a quotient that
// does not fit (INT32_MIN / -1) wraps.
inline int32_t Quotient(int64_t n, int64_t d) { return d == 0 ? 0 : Wrap32(n / d); }

// To the nearest integer, ties to even; NaN or out of range gives INT32_MIN.
inline int32_t RoundFloat(float f) {
  if (std::isnan(f) || f < -2147483648.0f || f >= 2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(std::nearbyint(static_cast<double>(f)));
}

// ---- Rules -----------------------------------------------------------------

constexpr int kMaxQuantities = 7;

// A vertex value enters as value x 2^frac, read as a signed or (mode 5's
// colours and coordinates) an unsigned 16-bit number.
enum class Entry { kSigned, kUnsigned };
// Along an edge: the truncating division of (delta x 2^frac) by dy, or
// delta x 255 / dy in single precision, by the reciprocal of dy / 255
// (mode 3) or by the quotient (mode 7).
enum class EdgeSlope { kTruncated, kScaledReciprocal, kScaledQuotient };
// Across a span: the truncating division by the width, the single-precision
// quotient rounded to even, or (Gouraud colours) the truncating division of
// the ends' whole numbers x 256, whose left clip advances by whole numbers.
enum class SpanSlope { kTruncated, kRounded, kWholeNumbers };

struct Quantity {
  int frac = 8;
  Entry entry = Entry::kSigned;
  EdgeSlope edge = EdgeSlope::kTruncated;
  SpanSlope span = SpanSlope::kTruncated;
  // For random data only: the ordinary range of the fixed-point value, and
  // whether it addresses an image (then it steps by up to a few texels).
  int32_t low = INT32_MIN, high = INT32_MAX;
  bool coordinate = false;
};

// Quantity 0 is the edge x.
struct Rules {
  int count;
  int depth;
  Quantity q[kMaxQuantities];
};

inline Rules FlatRules() {  // x, depth in 16.16
  Rules r{2, 1, {}};
  r.q[1].frac = 16;
  return r;
}

inline void MarkChannel(Quantity& q) {
  q.low = 0;
  q.high = 255 * 256 + 255;
}

inline void MarkCoordinate(Quantity& q) {
  q.low = -2 * 256;
  q.high = 520 * 256;
  q.coordinate = true;
}

inline Rules GouraudRules() {  // x, depth, blue, green, red
  Rules r{5, 1, {}};
  for (int i = 2; i < 5; ++i) {
    r.q[i].span = SpanSlope::kWholeNumbers;
    MarkChannel(r.q[i]);
  }
  return r;
}

inline Rules TexturedRules() {  // x, u, v, depth
  Rules r{4, 3, {}};
  MarkCoordinate(r.q[1]);
  MarkCoordinate(r.q[2]);
  return r;
}

inline Rules ModulatedRules() {  // x, depth, blue, green, red, u, v
  Rules r{7, 1, {}};
  for (int i = 2; i < 7; ++i) r.q[i].entry = Entry::kUnsigned;
  for (int i = 2; i < 5; ++i) MarkChannel(r.q[i]);
  MarkCoordinate(r.q[5]);
  MarkCoordinate(r.q[6]);
  return r;
}

// Modes 3, 6 and 7: x, depth, u, v, mx, my.
enum class SpotMode { kBumpSpot, kSpotStripe, kBumpSpotStripe };

inline Rules SpotRules(SpotMode mode) {
  Rules r{6, 1, {}};
  for (int i = 2; i < 6; ++i) {
    MarkCoordinate(r.q[i]);
    r.q[i].span = SpanSlope::kRounded;
    if (mode == SpotMode::kBumpSpot) r.q[i].edge = EdgeSlope::kScaledReciprocal;
  }
  if (mode == SpotMode::kBumpSpotStripe)
    for (int i = 0; i < 6; ++i) {
      r.q[i].edge = EdgeSlope::kScaledQuotient;
      r.q[i].span = SpanSlope::kRounded;
    }
  return r;
}

// ---- The walk --------------------------------------------------------------

struct Vertex {
  int16_t y;
  int16_t q[kMaxQuantities];  // q[0] = x
};

// Edge ends and span ends: q[0] = x in 24.8.
struct End {
  int32_t q[kMaxQuantities];
};

// A clipped span: `count` pixels from column `left`, value[i] at the first
// and step[i] per pixel (value[0] is the column).
struct Span {
  int32_t row, left, count;
  int32_t value[kMaxQuantities], step[kMaxQuantities];
};

inline int32_t EnterValue(const Quantity& q, int16_t v) {
  const int64_t raw = q.entry == Entry::kUnsigned ? int64_t{static_cast<uint16_t>(v)} : int64_t{v};
  return Wrap32(raw * (int64_t{1} << q.frac));
}

inline int32_t EdgeStep(const Quantity& q, int16_t delta, int16_t dy) {
  if (dy == 0) return 0;
  switch (q.edge) {
    case EdgeSlope::kTruncated: return Quotient(int64_t{delta} * (int64_t{1} << q.frac), dy);
    case EdgeSlope::kScaledReciprocal: {
      const float rows = static_cast<float>(dy) / 255.0f;
      const float reciprocal = 1.0f / rows;
      return RoundFloat(static_cast<float>(delta) * reciprocal);
    }
    case EdgeSlope::kScaledQuotient: return RoundFloat(static_cast<float>(delta) / (static_cast<float>(dy) / 255.0f));
  }
  return 0;
}

// Step 8: every pixel from the clipped left end; colour(values) is the
// pixel, read only where the depth test passes.
template <class Colour>
void FillSpan(const Rules& r, const Span& s, const Colour& colour, ColorBuffer& color, DepthBuffer& depth) {
  int32_t q[kMaxQuantities];
  for (int i = 0; i < r.count; ++i) q[i] = s.value[i];
  for (int32_t k = 0; k < s.count; ++k) {
    const int32_t cell = s.row * kScreenWidth + s.left + k;
    q[0] = s.left + k;
    if (q[r.depth] < depth.cells[cell]) {
      color.pixels[cell] = colour(q);
      depth.cells[cell] = q[r.depth];
    }
    for (int i = 1; i < r.count; ++i) q[i] = Wrap32(int64_t{q[i]} + s.step[i]);
  }
}

// Steps 1 to 7 of a row between two ends; false when it draws nothing.
inline bool SetUpSpan(const Rules& r, int32_t row, const End& a, const End& b, Span& s) {
  if (row < 0 || row >= kScreenHeight) return false;
  int32_t xa = a.q[0] >> 8, xb = b.q[0] >> 8;
  if (xa == xb) return false;
  const End* left = &a;
  const End* right = &b;
  if (xb < xa) {
    std::swap(left, right);
    std::swap(xa, xb);
  }
  if (xa >= kScreenWidth || xb <= 0) return false;
  const int16_t width = Wrap16(xb - xa);
  for (int i = 1; i < r.count; ++i) {
    const int32_t l = left->q[i], rt = right->q[i];
    switch (r.q[i].span) {
      case SpanSlope::kTruncated:
        s.value[i] = l;
        s.step[i] = Quotient(Wrap32(int64_t{rt} - l), width);
        break;
      case SpanSlope::kRounded:
        s.value[i] = l;
        s.step[i] =
            width == 0 ? 0 : RoundFloat(static_cast<float>(Wrap32(int64_t{rt} - l)) / static_cast<float>(width));
        break;
      case SpanSlope::kWholeNumbers:
        s.value[i] = Wrap32(int64_t{l >> 8} * 256);
        s.step[i] = Quotient(Wrap32((int64_t{rt >> 8} - (l >> 8)) * 256), width);
        break;
    }
  }
  if (xa < 0) {
    const int64_t n = -int64_t{xa};
    for (int i = 1; i < r.count; ++i) {
      const int32_t advance = Wrap32(s.step[i] * n);
      s.value[i] = r.q[i].span == SpanSlope::kWholeNumbers ? Wrap32(s.value[i] + int64_t{advance >> 8} * 256)
                                                           : Wrap32(int64_t{s.value[i]} + advance);
    }
    xa = 0;
  }
  if (xb > kScreenWidth) xb = kScreenWidth;
  s.row = row;
  s.left = xa;
  s.count = xb - xa;
  s.value[0] = xa;
  s.step[0] = 1;
  return true;
}

template <class Colour>
void DrawSpan(const Rules& r, int32_t row, const End& a, const End& b, const Colour& colour, ColorBuffer& color,
              DepthBuffer& depth) {
  Span s;
  if (SetUpSpan(r, row, a, b, s)) FillSpan(r, s, colour, color, depth);
}

// The whole triangle: sort, reject, three edges' slopes, then every row
// from y0 to y2 - 1, the short edge restarting at vertex 1.
template <class Colour>
void DrawTriangle(const Rules& r, const Vertex face[3], const Colour& colour, ColorBuffer& color, DepthBuffer& depth) {
  Vertex v[3] = {face[0], face[1], face[2]};
  for (;;) {
    if (v[0].y > v[1].y) std::swap(v[0], v[1]);
    if (v[1].y > v[2].y) {
      std::swap(v[1], v[2]);
      continue;
    }
    break;
  }
  if ((v[0].q[0] < 0 && v[1].q[0] < 0 && v[2].q[0] < 0) || (v[0].y < 0 && v[1].y < 0 && v[2].y < 0)) return;
  int32_t slope[3][kMaxQuantities];  // edges 0-1, 0-2, 1-2
  const int ends[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (int e = 0; e < 3; ++e) {
    const Vertex& a = v[ends[e][0]];
    const Vertex& b = v[ends[e][1]];
    for (int i = 0; i < r.count; ++i) slope[e][i] = EdgeStep(r.q[i], Wrap16(b.q[i] - a.q[i]), Wrap16(b.y - a.y));
  }
  End longEdge, shortEdge;
  for (int i = 0; i < r.count; ++i) longEdge.q[i] = shortEdge.q[i] = EnterValue(r.q[i], v[0].q[i]);
  int32_t y = v[0].y;
  for (; y < v[1].y; ++y) {
    DrawSpan(r, y, longEdge, shortEdge, colour, color, depth);
    for (int i = 0; i < r.count; ++i) {
      longEdge.q[i] = Wrap32(int64_t{longEdge.q[i]} + slope[1][i]);
      shortEdge.q[i] = Wrap32(int64_t{shortEdge.q[i]} + slope[0][i]);
    }
  }
  for (int i = 0; i < r.count; ++i) shortEdge.q[i] = EnterValue(r.q[i], v[1].q[i]);
  for (; y < v[2].y; ++y) {
    DrawSpan(r, y, longEdge, shortEdge, colour, color, depth);
    for (int i = 0; i < r.count; ++i) {
      longEdge.q[i] = Wrap32(int64_t{longEdge.q[i]} + slope[1][i]);
      shortEdge.q[i] = Wrap32(int64_t{shortEdge.q[i]} + slope[2][i]);
    }
  }
}

// ---- Pixels ----------------------------------------------------------------

// Texel (row, column) of a 512 x 512 image, the index taken modulo its size.
inline uint32_t TexelIndex(int64_t column, int64_t row) {
  return static_cast<uint32_t>(((row * 512 + column) % kMapTexels + kMapTexels) % kMapTexels);
}

// The integer part of a 24.8 value, as a byte: below 0 gives 0, 256 and more 255.
inline uint32_t ClampedByte(int32_t value) {
  const int32_t whole = value >> 8;
  return whole < 0 ? 0u : whole > 255 ? 255u : static_cast<uint32_t>(whole);
}

// Mode 1's pixel from depth, blue, green, red (q[1..4]); fourth byte 0xFF.
inline uint32_t GouraudColour(const int32_t* q) {
  return 0xFF000000u | ClampedByte(q[4]) << 16 | ClampedByte(q[3]) << 8 | ClampedByte(q[2]);
}

// The first `bytes` bytes of s and t multiplied, each (s x t) >> 8; the rest 0.
inline uint32_t ByteProduct(uint32_t s, uint32_t t, int bytes) {
  uint32_t r = 0;
  for (int b = 0; b < bytes; ++b) r |= (((s >> (8 * b)) & 255u) * ((t >> (8 * b)) & 255u) >> 8) << (8 * b);
  return r;
}

// Mode 3's texel: the light map at the map position moved by the noise
// slope at the texture position; black off the map or for a negative map
// position.
inline uint32_t BumpSpotColour(int32_t u, int32_t v, int32_t mx, int32_t my, const Image8& noise,
                               const Image32& light) {
  const int64_t c = int64_t{v >> 8} * 512 + (u >> 8);
  auto height = [&](int64_t at) { return int32_t{noise.texels[((at % kMapTexels) + kMapTexels) % kMapTexels]}; };
  const int32_t gx = height(c - 1) - height(c + 1);
  const int32_t gy = height(c - 512) - height(c + 512);
  if (mx < 0 || my < 0) return 0;
  const int64_t column = gx + int64_t{mx >> 8}, row = gy + int64_t{my >> 8};
  if (column < 0 || column > 511 || row < 0 || row > 511) return 0;
  return light.texels[row * 512 + column];
}

// The pixel of modes 3, 6 and 7 from depth, u, v, mx, my (q[1..5]).
inline uint32_t SpotColour(SpotMode mode, const int32_t* q, const Image8& noise, const Image32& light,
                           const Image32& stripes) {
  const int32_t u = q[2], v = q[3], mx = q[4], my = q[5];
  switch (mode) {
    case SpotMode::kBumpSpot: return BumpSpotColour(u, v, mx, my, noise, light);
    case SpotMode::kSpotStripe:
      return ByteProduct(light.texels[TexelIndex(mx >> 8, my >> 8)], stripes.texels[TexelIndex(u >> 8, v >> 8)], 3) |
             0xFF000000u;
    case SpotMode::kBumpSpotStripe:
      return ByteProduct(BumpSpotColour(u, v, mx, my, noise, light), stripes.texels[TexelIndex(u >> 8, v >> 8)], 4);
  }
  return 0;
}

// ---- Buffers and images ----------------------------------------------------

// The two screen buffers of a test, on the heap so that the sanitizer sees
// any write past their ends.
struct Screen {
  std::unique_ptr<ColorBuffer> color = std::make_unique<ColorBuffer>();
  std::unique_ptr<DepthBuffer> depth = std::make_unique<DepthBuffer>();

  void Fill(uint32_t pixel, int32_t cell) {
    for (int i = 0; i < kScreenPixels; ++i) {
      color->pixels[i] = pixel;
      depth->cells[i] = cell;
    }
  }
  // Black, every depth at the reset value.
  void Reset() { Fill(0, kDepthReset); }
  void Randomize(std::mt19937& rng, int32_t depthLow, int32_t depthHigh) {
    std::uniform_int_distribution<int32_t> cell(depthLow, depthHigh);
    for (int i = 0; i < kScreenPixels; ++i) {
      color->pixels[i] = static_cast<uint32_t>(rng());
      depth->cells[i] = cell(rng);
    }
  }
  void CopyFrom(const Screen& other) {
    *color = *other.color;
    *depth = *other.depth;
  }
  // The first cell in [from, to) whose pixel or depth differs, or -1.
  int FirstDifference(const Screen& other, int from = 0, int to = kScreenPixels) const {
    for (int i = from < 0 ? 0 : from; i < to && i < kScreenPixels; ++i)
      if (color->pixels[i] != other.color->pixels[i] || depth->cells[i] != other.depth->cells[i]) return i;
    return -1;
  }
  bool operator==(const Screen& other) const { return FirstDifference(other) < 0; }
  int Differences(const Screen& other) const {
    int n = 0;
    for (int i = 0; i < kScreenPixels; ++i)
      n += color->pixels[i] != other.color->pixels[i] || depth->cells[i] != other.depth->cells[i];
    return n;
  }
  // Cells whose pixel or depth is no longer the given fill.
  int Changed(uint32_t pixel, int32_t cell) const {
    int n = 0;
    for (int i = 0; i < kScreenPixels; ++i) n += color->pixels[i] != pixel || depth->cells[i] != cell;
    return n;
  }
  // Cells drawn since a Reset.
  int Drawn() const { return Changed(0, kDepthReset); }
  uint32_t Pixel(int x, int y) const { return color->pixels[y * kScreenWidth + x]; }
  int32_t Depth(int x, int y) const { return depth->cells[y * kScreenWidth + x]; }
};

// The images a filler reads: the noise, a light map and a texture.
struct Images {
  std::unique_ptr<Image8> noise = std::make_unique<Image8>();
  std::unique_ptr<Image32> light = std::make_unique<Image32>();
  std::unique_ptr<Image32> texture = std::make_unique<Image32>();

  // Random texels; noise bytes in 0..noiseRange (a small range keeps most
  // displaced positions on the map).
  void Randomize(std::mt19937& rng, int noiseRange) {
    std::uniform_int_distribution<int> height(0, noiseRange);
    for (uint8_t& t : noise->texels) t = static_cast<uint8_t>(height(rng));
    for (uint32_t& t : light->texels) t = static_cast<uint32_t>(rng());
    for (uint32_t& t : texture->texels) t = static_cast<uint32_t>(rng());
  }
};

inline void FillImage(Image32& image, uint32_t texel) {
  for (uint32_t& t : image.texels) t = texel;
}

}  // namespace filler_model
