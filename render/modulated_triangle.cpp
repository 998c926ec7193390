#include "render/modulated_triangle.h"

#include <algorithm>

#include "render/span_lanes.h"

namespace {

using ModulatedVertex = SetupVertex<kModulatedCount>;

// Colours and texture coordinates enter as unsigned 16-bit values; x and
// depth enter signed. Differences stay 16-bit, as in every filler.
struct ModulatedFillRule : DefaultFillRule {
  static int32_t Enter(int i, int16_t v) {
    if (i >= kModulatedBlue) return EnterFixed(static_cast<uint16_t>(v), kFrac24_8);
    return DefaultFillRule::Enter(i, v);
  }
};

// A channel that runs past 0..255 (only after the left clip's floor, or with
// wrapped values) gives the nearer bound, as the grouped narrowing does.
uint32_t ShadeByte(int32_t channel) { return static_cast<uint32_t>(std::clamp(FloorFixed(channel), 0, 255)); }

// Each texel byte times its colour byte, floor(t x c / 256); the fourth byte is 0.
uint32_t ModulateTexel(uint32_t texel, int32_t blue, int32_t green, int32_t red) {
  const uint32_t b = MultiplyColorBytes(texel & 0xFF, ShadeByte(blue));
  const uint32_t g = MultiplyColorBytes((texel >> 8) & 0xFF, ShadeByte(green));
  const uint32_t r = MultiplyColorBytes((texel >> 16) & 0xFF, ShadeByte(red));
  return b | (g << 8) | (r << 16);
}

}  // namespace

void DrawModulatedTriangle(const ScreenVertex v[3], const TexCoord tex[3], const ShadeColor shade[3],
                           const Image32& texture, ColorBuffer& color, DepthBuffer& depth) {
  ModulatedVertex corner[3];
  for (int i = 0; i < 3; ++i) {
    corner[i].y = v[i].y;
    corner[i].q[0] = v[i].x;
    corner[i].q[kModulatedDepth] = v[i].depth;
    corner[i].q[kModulatedBlue] = static_cast<int16_t>(shade[i].blue);
    corner[i].q[kModulatedGreen] = static_cast<int16_t>(shade[i].green);
    corner[i].q[kModulatedRed] = static_cast<int16_t>(shade[i].red);
    corner[i].q[kModulatedU] = tex[i].u;
    corner[i].q[kModulatedV] = tex[i].v;
  }
  SortByRow(corner);
  if (IsTriviallyRejected(corner)) return;
  WalkEdges<kModulatedCount, ModulatedFillRule>(
      corner,
      [&](int32_t row, const EdgeValues<kModulatedCount>& longEnd, const EdgeValues<kModulatedCount>& shortEnd) {
        DrawModulatedSpan(row, longEnd, shortEnd, texture, color, depth);
      });
}

void DrawModulatedSpan(int32_t row, const EdgeValues<kModulatedCount>& longEnd,
                       const EdgeValues<kModulatedCount>& shortEnd, const Image32& texture, ColorBuffer& color,
                       DepthBuffer& depth) {
  ModulatedSpan s;
  if (!SetupSpan<kModulatedCount, ModulatedFillRule>(row, longEnd, shortEnd, s)) return;
  FillModulatedSpan(s, texture, color, depth);
}

void FillModulatedSpan(const ModulatedSpan& s, const Image32& texture, ColorBuffer& color, DepthBuffer& depth) {
  if (simd::HasAvx2())
    FillModulatedSpanAvx2(s, texture, color, depth);
  else
    FillModulatedSpanSse41(s, texture, color, depth);
}

void FillModulatedSpanScalar(const ModulatedSpan& s, const Image32& texture, ColorBuffer& color,
                             DepthBuffer& depth) {
  const int32_t first = s.row * kScreenWidth + s.left;
  uint32_t* pixel = color.pixels + first;
  int32_t* cell = depth.cells + first;
  int32_t value[kModulatedCount];
  std::copy(s.value, s.value + kModulatedCount, value);
  for (int32_t k = 0; k < s.count; ++k) {
    const int32_t z = value[kModulatedDepth];
    if (z < cell[k]) {
      cell[k] = z;
      const uint32_t texel = texture.texels[TexelIndex(value[kModulatedU], value[kModulatedV])];
      pixel[k] = ModulateTexel(texel, value[kModulatedBlue], value[kModulatedGreen], value[kModulatedRed]);
    }
    for (int i = 1; i < kModulatedCount; ++i) value[i] = WrapAdd32(value[i], s.step[i]);
  }
}

// The grouped forms: 4 or 8 adjacent pixels, a last group flush with the
// span's right end (the overlap rule of the textured span holds here too:
// a pixel already drawn now fails its depth test), and in every group the
// texel bytes widened to 16-bit lanes and multiplied by the colour lanes.

namespace {

// Colour bytes b, g, r, 0 of four pixels; the saturating narrowing of
// PackPixels clamps each channel to 0..255 exactly as ShadeByte does.
inline simd::I32x4 ShadePixels4(simd::I32x4 blue, simd::I32x4 green, simd::I32x4 red) {
  using namespace simd;
  return PackPixels(ShiftRightArith<kFrac24_8>(blue), ShiftRightArith<kFrac24_8>(green),
                    ShiftRightArith<kFrac24_8>(red), Zero());
}

// Bytes of texel and shade as 16-bit lanes, exact products (at most
// 255 x 255), >> 8, narrowed back to bytes.
inline simd::I32x4 ModulateTexels4(simd::I32x4 texel, simd::I32x4 shade) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_mullo_epi16(_mm_unpacklo_epi8(texel, zero), _mm_unpacklo_epi8(shade, zero));
  const __m128i high = _mm_mullo_epi16(_mm_unpackhi_epi8(texel, zero), _mm_unpackhi_epi8(shade, zero));
  return _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
}

struct ModulatedLanes4 {
  simd::I32x4 q[kModulatedCount];  // q[0] unused
};

ModulatedLanes4 ModulatedLanesAt4(const ModulatedSpan& s, int32_t k) {
  ModulatedLanes4 lanes;
  lanes.q[0] = simd::Zero();
  for (int i = 1; i < kModulatedCount; ++i) lanes.q[i] = simd::Ramp(AdvanceFixed(s.value[i], s.step[i], k), s.step[i]);
  return lanes;
}

void FillModulatedGroup4(const Image32& texture, uint32_t* pixel, int32_t* cell, const ModulatedLanes4& l) {
  using namespace simd;
  const I32x4 z = l.q[kModulatedDepth];
  const I32x4 stored = Load(cell);
  const I32x4 pass = LessThan(z, stored);
  if (LaneBits(pass) == 0) return;
  const I32x4 texel = ReadTexels4(texture, TexelIndex4(l.q[kModulatedU], l.q[kModulatedV]));
  const I32x4 shade = ShadePixels4(l.q[kModulatedBlue], l.q[kModulatedGreen], l.q[kModulatedRed]);
  Store(pixel, Select(pass, ModulateTexels4(texel, shade), Load(pixel)));
  Store(cell, _mm_min_epi32(stored, z));
}

}  // namespace

void FillModulatedSpanSse41(const ModulatedSpan& s, const Image32& texture, ColorBuffer& color,
                            DepthBuffer& depth) {
  if (s.count < 4) {
    FillModulatedSpanScalar(s, texture, color, depth);
    return;
  }
  const int32_t first = s.row * kScreenWidth + s.left;
  uint32_t* pixel = color.pixels + first;
  int32_t* cell = depth.cells + first;
  simd::I32x4 step4[kModulatedCount];
  for (int i = 1; i < kModulatedCount; ++i) step4[i] = simd::Splat(WrapMul32(s.step[i], 4));
  ModulatedLanes4 lanes = ModulatedLanesAt4(s, 0);
  int32_t k = 0;
  for (; k + 4 <= s.count; k += 4) {
    FillModulatedGroup4(texture, pixel + k, cell + k, lanes);
    for (int i = 1; i < kModulatedCount; ++i) lanes.q[i] = simd::Add(lanes.q[i], step4[i]);
  }
  if (k < s.count) {
    k = s.count - 4;
    FillModulatedGroup4(texture, pixel + k, cell + k, ModulatedLanesAt4(s, k));
  }
}

#if ORBIS_HAVE_AVX2

namespace {

using simd::avx2::I32x8;

ORBIS_TARGET_AVX2 inline I32x8 ShadePixels8(I32x8 blue, I32x8 green, I32x8 red) {
  using namespace simd::avx2;
  return PackPixels(ShiftRightArith<kFrac24_8>(blue), ShiftRightArith<kFrac24_8>(green),
                    ShiftRightArith<kFrac24_8>(red), _mm256_setzero_si256());
}

ORBIS_TARGET_AVX2 inline I32x8 ModulateTexels8(I32x8 texel, I32x8 shade) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i low = _mm256_mullo_epi16(_mm256_unpacklo_epi8(texel, zero), _mm256_unpacklo_epi8(shade, zero));
  const __m256i high = _mm256_mullo_epi16(_mm256_unpackhi_epi8(texel, zero), _mm256_unpackhi_epi8(shade, zero));
  return _mm256_packus_epi16(_mm256_srli_epi16(low, 8), _mm256_srli_epi16(high, 8));
}

struct ModulatedLanes8 {
  I32x8 q[kModulatedCount];  // q[0] unused
};

ORBIS_TARGET_AVX2 inline ModulatedLanes8 ModulatedLanesAt8(const ModulatedSpan& s, int32_t k) {
  ModulatedLanes8 lanes;
  lanes.q[0] = _mm256_setzero_si256();
  for (int i = 1; i < kModulatedCount; ++i)
    lanes.q[i] = simd::avx2::Ramp(AdvanceFixed(s.value[i], s.step[i], k), s.step[i]);
  return lanes;
}

ORBIS_TARGET_AVX2 inline I32x8 ModulatedPixels8(const Image32& texture, const ModulatedLanes8& l, I32x8 pass) {
  const I32x8 texel =
      GatherTexels8(texture, TexelIndex8(l.q[kModulatedU], l.q[kModulatedV]), pass, _mm256_setzero_si256());
  return ModulateTexels8(texel, ShadePixels8(l.q[kModulatedBlue], l.q[kModulatedGreen], l.q[kModulatedRed]));
}

// Only passing lanes gather; the select keeps the other pixels as they were.
ORBIS_TARGET_AVX2 inline void FillModulatedGroup8(const Image32& texture, uint32_t* pixel, int32_t* cell,
                                                  const ModulatedLanes8& l) {
  using namespace simd::avx2;
  const I32x8 z = l.q[kModulatedDepth];
  const I32x8 stored = Load(cell);
  const I32x8 pass = LessThan(z, stored);
  if (LaneBits(pass) == 0) return;
  Store(pixel, Select(pass, ModulatedPixels8(texture, l, pass), Load(pixel)));
  Store(cell, _mm256_min_epi32(stored, z));
}

// A span shorter than a group: the lanes past its end neither load nor store.
ORBIS_TARGET_AVX2 inline void FillShortModulatedSpan8(const Image32& texture, uint32_t* pixel, int32_t* cell,
                                                      int32_t count, const ModulatedLanes8& l) {
  using namespace simd::avx2;
  const I32x8 z = l.q[kModulatedDepth];
  const I32x8 inside = LanesBefore8(count);
  const I32x8 stored = _mm256_maskload_epi32(cell, inside);
  const I32x8 pass = _mm256_and_si256(inside, LessThan(z, stored));
  if (LaneBits(pass) == 0) return;
  _mm256_maskstore_epi32(reinterpret_cast<int*>(pixel), pass, ModulatedPixels8(texture, l, pass));
  _mm256_maskstore_epi32(cell, pass, z);
}

}  // namespace

ORBIS_TARGET_AVX2 void FillModulatedSpanAvx2(const ModulatedSpan& s, const Image32& texture, ColorBuffer& color,
                                             DepthBuffer& depth) {
  const int32_t first = s.row * kScreenWidth + s.left;
  uint32_t* pixel = color.pixels + first;
  int32_t* cell = depth.cells + first;
  ModulatedLanes8 lanes = ModulatedLanesAt8(s, 0);
  if (s.count < 8) {
    FillShortModulatedSpan8(texture, pixel, cell, s.count, lanes);
    return;
  }
  I32x8 step8[kModulatedCount];
  for (int i = 1; i < kModulatedCount; ++i) step8[i] = simd::avx2::Splat(WrapMul32(s.step[i], 8));
  int32_t k = 0;
  for (; k + 8 <= s.count; k += 8) {
    FillModulatedGroup8(texture, pixel + k, cell + k, lanes);
    for (int i = 1; i < kModulatedCount; ++i) lanes.q[i] = simd::avx2::Add(lanes.q[i], step8[i]);
  }
  if (k < s.count) {
    k = s.count - 8;
    FillModulatedGroup8(texture, pixel + k, cell + k, ModulatedLanesAt8(s, k));
  }
}

#else

void FillModulatedSpanAvx2(const ModulatedSpan& s, const Image32& texture, ColorBuffer& color, DepthBuffer& depth) {
  FillModulatedSpanSse41(s, texture, color, depth);
}

#endif
