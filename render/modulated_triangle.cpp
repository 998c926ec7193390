#include "render/modulated_triangle.h"

#include <algorithm>

#include "render/span_forms.h"
#include "render/span_lanes.h"

namespace {

using ModulatedVertex = SetupVertex<kModulatedCount>;
using ModulatedEnd = EdgeValues<kModulatedCount>;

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

void FillModulatedSpanScalar(const ModulatedSpan& s, const Image32& texture, ColorBuffer& color, DepthBuffer& depth) {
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

// The grouped forms: 4 or 8 adjacent pixels, the span's last group possibly
// partial (see span_lanes.h), and in every group the texel bytes widened to
// 16-bit lanes and multiplied by the colour lanes.

namespace {

// The six quantities of a group of four, lane by lane.
struct ModulatedLanes4 {
  simd::I32x4 z, blue, green, red, u, v;
};

// Colour bytes b, g, r, 0 of four pixels; the saturating narrowing of
// PackPixels clamps each channel to 0..255 exactly as ShadeByte does.
ORBIS_TARGET_SSE41 inline simd::I32x4 ShadePixels4(const ModulatedLanes4& l) {
  using namespace simd;
  return PackPixels(ShiftRightArith<kFrac24_8>(l.blue), ShiftRightArith<kFrac24_8>(l.green),
                    ShiftRightArith<kFrac24_8>(l.red), Zero());
}

// Bytes of texel and shade as 16-bit lanes, exact products (at most
// 255 x 255), >> 8, narrowed back to bytes.
inline simd::I32x4 ModulateTexels4(simd::I32x4 texel, simd::I32x4 shade) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_mullo_epi16(_mm_unpacklo_epi8(texel, zero), _mm_unpacklo_epi8(shade, zero));
  const __m128i high = _mm_mullo_epi16(_mm_unpackhi_epi8(texel, zero), _mm_unpackhi_epi8(shade, zero));
  return _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
}

// `inside` masks off the lanes past the span's end (all set in a whole group).
ORBIS_TARGET_SSE41 inline void FillModulatedGroup4(const Image32& texture, uint32_t* pixel, int32_t* cell, simd::I32x4 inside,
                         const ModulatedLanes4& l) {
  using namespace simd;
  const I32x4 stored = Load(cell);
  const I32x4 pass = And(inside, LessThan(l.z, stored));
  if (LaneBits(pass) == 0) return;
  const I32x4 texel = ReadTexels4(texture, TexelIndex4(l.u, l.v));
  Store(pixel, Select(pass, ModulateTexels4(texel, ShadePixels4(l)), Load(pixel)));
  Store(cell, Select(pass, l.z, stored));
}

ORBIS_TARGET_SSE41 inline void FillModulatedSpan4(const ModulatedSpan& s, const Image32& texture, ColorBuffer& color, DepthBuffer& depth) {
  using namespace simd;
  const int32_t first = s.row * kScreenWidth + s.left;
  uint32_t* pixel = color.pixels + first;
  int32_t* cell = depth.cells + first;
  const int32_t* q = s.value;
  const int32_t* d = s.step;
  ModulatedLanes4 l = {Ramp(q[kModulatedDepth], d[kModulatedDepth]), Ramp(q[kModulatedBlue], d[kModulatedBlue]),
                       Ramp(q[kModulatedGreen], d[kModulatedGreen]), Ramp(q[kModulatedRed], d[kModulatedRed]),
                       Ramp(q[kModulatedU], d[kModulatedU]),         Ramp(q[kModulatedV], d[kModulatedV])};
  auto times4 = [d](int i) { return Splat(WrapMul32(d[i], 4)); };
  const ModulatedLanes4 step = {times4(kModulatedDepth), times4(kModulatedBlue), times4(kModulatedGreen),
                                times4(kModulatedRed),   times4(kModulatedU),    times4(kModulatedV)};
  int32_t k = 0;
  for (; k + 4 <= s.count; k += 4) {
    FillModulatedGroup4(texture, pixel + k, cell + k, Splat(-1), l);
    l = {Add(l.z, step.z),     Add(l.blue, step.blue), Add(l.green, step.green),
         Add(l.red, step.red), Add(l.u, step.u),       Add(l.v, step.v)};
  }
  if (k == s.count) return;
  if (GroupFitsRow(s, k, 4))
    FillModulatedGroup4(texture, pixel + k, cell + k, LanesBefore4(s.count - k), l);
  else
    FillModulatedSpanScalar(SpanFrom(s, k), texture, color, depth);
}

#if ORBIS_HAVE_AVX2
using simd::avx2::I32x8;

struct ModulatedLanes8 {
  I32x8 z, blue, green, red, u, v;
};

ORBIS_TARGET_AVX2 inline I32x8 ShadePixels8(const ModulatedLanes8& l) {
  using namespace simd::avx2;
  return PackPixels(ShiftRightArith<kFrac24_8>(l.blue), ShiftRightArith<kFrac24_8>(l.green),
                    ShiftRightArith<kFrac24_8>(l.red), _mm256_setzero_si256());
}

ORBIS_TARGET_AVX2 inline I32x8 ModulateTexels8(I32x8 texel, I32x8 shade) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i low = _mm256_mullo_epi16(_mm256_unpacklo_epi8(texel, zero), _mm256_unpacklo_epi8(shade, zero));
  const __m256i high = _mm256_mullo_epi16(_mm256_unpackhi_epi8(texel, zero), _mm256_unpackhi_epi8(shade, zero));
  return _mm256_packus_epi16(_mm256_srli_epi16(low, 8), _mm256_srli_epi16(high, 8));
}

ORBIS_TARGET_AVX2 inline void FillModulatedGroup8(const Image32& texture, uint32_t* pixel, int32_t* cell, I32x8 inside,
                                                  const ModulatedLanes8& l) {
  using namespace simd::avx2;
  const I32x8 stored = Load(cell);
  const I32x8 pass = And(inside, LessThan(l.z, stored));
  if (LaneBits(pass) == 0) return;
  const I32x8 texel = ReadTexels8(texture, TexelIndex8(l.u, l.v));
  Store(pixel, Select(pass, ModulateTexels8(texel, ShadePixels8(l)), Load(pixel)));
  Store(cell, Select(pass, l.z, stored));
}

ORBIS_TARGET_AVX2 inline void FillModulatedSpan8(const ModulatedSpan& s, const Image32& texture, ColorBuffer& color,
                                                 DepthBuffer& depth) {
  using namespace simd::avx2;
  const int32_t first = s.row * kScreenWidth + s.left;
  uint32_t* pixel = color.pixels + first;
  int32_t* cell = depth.cells + first;
  const int32_t* q = s.value;
  const int32_t* d = s.step;
  ModulatedLanes8 l = {Ramp(q[kModulatedDepth], d[kModulatedDepth]), Ramp(q[kModulatedBlue], d[kModulatedBlue]),
                       Ramp(q[kModulatedGreen], d[kModulatedGreen]), Ramp(q[kModulatedRed], d[kModulatedRed]),
                       Ramp(q[kModulatedU], d[kModulatedU]),         Ramp(q[kModulatedV], d[kModulatedV])};
  const ModulatedLanes8 step = {Splat(WrapMul32(d[kModulatedDepth], 8)), Splat(WrapMul32(d[kModulatedBlue], 8)),
                                Splat(WrapMul32(d[kModulatedGreen], 8)), Splat(WrapMul32(d[kModulatedRed], 8)),
                                Splat(WrapMul32(d[kModulatedU], 8)),     Splat(WrapMul32(d[kModulatedV], 8))};
  int32_t k = 0;
  for (; k + 8 <= s.count; k += 8) {
    FillModulatedGroup8(texture, pixel + k, cell + k, Splat(-1), l);
    l = {Add(l.z, step.z),     Add(l.blue, step.blue), Add(l.green, step.green),
         Add(l.red, step.red), Add(l.u, step.u),       Add(l.v, step.v)};
  }
  if (k == s.count) return;
  if (GroupFitsRow(s, k, 8))
    FillModulatedGroup8(texture, pixel + k, cell + k, LanesBefore8(s.count - k), l);
  else
    FillModulatedSpan4(SpanFrom(s, k), texture, color, depth);
}
#else
// (Only the four lanes of WebAssembly: never entered there.)
inline void FillModulatedSpan8(const ModulatedSpan& s, const Image32& texture, ColorBuffer& color,
                               DepthBuffer& depth) {
  FillModulatedSpan4(s, texture, color, depth);
}
#endif

}  // namespace

ORBIS_TARGET_SSE41 void FillModulatedSpanSse41(const ModulatedSpan& s, const Image32& texture, ColorBuffer& color,
                                               DepthBuffer& depth) {
  FillModulatedSpan4(s, texture, color, depth);
}

ORBIS_TARGET_AVX2 void FillModulatedSpanAvx2(const ModulatedSpan& s, const Image32& texture, ColorBuffer& color,
                                             DepthBuffer& depth) {
  FillModulatedSpan8(s, texture, color, depth);
}

void FillModulatedSpan(const ModulatedSpan& s, const Image32& texture, ColorBuffer& color, DepthBuffer& depth) {
  CallForm<FillModulatedSpanScalar, FillModulatedSpanSse41, FillModulatedSpanAvx2>(simd::WidestSpanForm(), s, texture,
                                                                                   color, depth);
}

void DrawModulatedSpan(int32_t row, const ModulatedEnd& longEnd, const ModulatedEnd& shortEnd, const Image32& texture,
                       ColorBuffer& color, DepthBuffer& depth) {
  ModulatedSpan s;
  if (SetupSpan<kModulatedCount, ModulatedFillRule>(row, longEnd, shortEnd, s))
    FillModulatedSpan(s, texture, color, depth);
}

void DrawModulatedTriangle(const ScreenVertex v[3], const TexCoord tex[3], const ShadeColor shade[3],
                           const Image32& texture, ColorBuffer& color, DepthBuffer& depth, RowBand band) {
  DrawModulatedTriangleAs(simd::WidestSpanForm(), v, tex, shade, texture, color, depth, band);
}

void DrawModulatedTriangleAs(simd::SpanForm form, const ScreenVertex v[3], const TexCoord tex[3],
                             const ShadeColor shade[3], const Image32& texture, ColorBuffer& color,
                             DepthBuffer& depth, RowBand band) {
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
  ModulatedSpan spans[kScreenHeight];
  const int count = SetUpFaceSpans<kModulatedCount, ModulatedFillRule>(corner, band, color, depth, spans);
  FillSpansAs<FillModulatedSpanScalar, FillModulatedSpan4, FillModulatedSpan8>(form, spans, count, texture, color,
                                                                              depth);
}
