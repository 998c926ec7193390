#include "render/textured_triangle.h"

#include "render/span_lanes.h"

namespace {

using TexturedVertex = SetupVertex<kTexturedCount>;

// Such a face would draw no pixel anyway; the test only saves its walk.
bool LiesBelowAndRightOfScreen(const ScreenVertex v[3]) {
  for (int i = 0; i < 3; ++i)
    if (v[i].y < kScreenHeight || v[i].x < kScreenWidth) return false;
  return true;
}

// The face is skipped, not clipped, when one corner's coordinates leave the
// image; inside it, interpolation cannot leave the range of the corners.
bool HasCoordinatesInsideImage(const TexCoord coord[3]) {
  for (int i = 0; i < 3; ++i)
    if (coord[i].u < 0 || coord[i].u >= kMapSize || coord[i].v < 0 || coord[i].v >= kMapSize) return false;
  return true;
}

}  // namespace

void DrawTexturedTriangle(const ScreenVertex v[3], const TexCoord coord[3], const Image32& image,
                          ColorBuffer& color, DepthBuffer& depth) {
  TexturedVertex corner[3];
  for (int i = 0; i < 3; ++i) {
    corner[i].y = v[i].y;
    corner[i].q[0] = v[i].x;
    corner[i].q[kTexturedU] = coord[i].u;
    corner[i].q[kTexturedV] = coord[i].v;
    corner[i].q[kTexturedDepth] = v[i].depth;
  }
  SortByRow(corner);
  if (IsTriviallyRejected(corner)) return;
  if (LiesBelowAndRightOfScreen(v)) return;
  if (!HasCoordinatesInsideImage(coord)) return;
  WalkEdges<kTexturedCount, DefaultFillRule>(
      corner, [&](int32_t row, const EdgeValues<kTexturedCount>& longEnd, const EdgeValues<kTexturedCount>& shortEnd) {
        DrawTexturedSpan(row, longEnd, shortEnd, image, color, depth);
      });
}

void DrawTexturedSpan(int32_t row, const EdgeValues<kTexturedCount>& longEnd,
                      const EdgeValues<kTexturedCount>& shortEnd, const Image32& image, ColorBuffer& color,
                      DepthBuffer& depth) {
  TexturedSpan s;
  if (!SetupSpan<kTexturedCount, DefaultFillRule>(row, longEnd, shortEnd, s)) return;
  FillTexturedSpan(s, image, color, depth);
}

void FillTexturedSpan(const TexturedSpan& s, const Image32& image, ColorBuffer& color, DepthBuffer& depth) {
  if (simd::HasAvx2())
    FillTexturedSpanAvx2(s, image, color, depth);
  else
    FillTexturedSpanSse41(s, image, color, depth);
}

void FillTexturedSpanScalar(const TexturedSpan& s, const Image32& image, ColorBuffer& color, DepthBuffer& depth) {
  const int32_t first = s.row * kScreenWidth + s.left;
  uint32_t* pixel = color.pixels + first;
  int32_t* cell = depth.cells + first;
  int32_t u = s.value[kTexturedU], v = s.value[kTexturedV], z = s.value[kTexturedDepth];
  for (int32_t k = 0; k < s.count; ++k) {
    if (z < cell[k]) {
      cell[k] = z;
      pixel[k] = image.texels[TexelIndex(u, v)];
    }
    u = WrapAdd32(u, s.step[kTexturedU]);
    v = WrapAdd32(v, s.step[kTexturedV]);
    z = WrapAdd32(z, s.step[kTexturedDepth]);
  }
}

// The grouped forms test 4 or 8 adjacent pixels at once. A span whose length
// is not a multiple of the group ends with one group placed flush with its
// right end, overlapping pixels already done: a pixel that passed now holds
// exactly its own depth and fails, one that failed fails again, so the
// overlap changes nothing and there is no one-by-one tail.

namespace {

void FillTexturedGroup4(const Image32& image, uint32_t* pixel, int32_t* cell, simd::I32x4 u, simd::I32x4 v,
                        simd::I32x4 z) {
  using namespace simd;
  const I32x4 stored = Load(cell);
  const I32x4 pass = LessThan(z, stored);
  if (LaneBits(pass) == 0) return;
  Store(pixel, Select(pass, ReadTexels4(image, TexelIndex4(u, v)), Load(pixel)));
  Store(cell, _mm_min_epi32(stored, z));
}

}  // namespace

void FillTexturedSpanSse41(const TexturedSpan& s, const Image32& image, ColorBuffer& color, DepthBuffer& depth) {
  using namespace simd;
  if (s.count < 4) {
    FillTexturedSpanScalar(s, image, color, depth);
    return;
  }
  const int32_t first = s.row * kScreenWidth + s.left;
  uint32_t* pixel = color.pixels + first;
  int32_t* cell = depth.cells + first;
  const int32_t u0 = s.value[kTexturedU], v0 = s.value[kTexturedV], z0 = s.value[kTexturedDepth];
  const int32_t du = s.step[kTexturedU], dv = s.step[kTexturedV], dz = s.step[kTexturedDepth];
  const I32x4 du4 = Splat(WrapMul32(du, 4)), dv4 = Splat(WrapMul32(dv, 4)), dz4 = Splat(WrapMul32(dz, 4));
  I32x4 u = Ramp(u0, du), v = Ramp(v0, dv), z = Ramp(z0, dz);
  int32_t k = 0;
  for (; k + 4 <= s.count; k += 4) {
    FillTexturedGroup4(image, pixel + k, cell + k, u, v, z);
    u = Add(u, du4);
    v = Add(v, dv4);
    z = Add(z, dz4);
  }
  if (k < s.count) {
    k = s.count - 4;
    FillTexturedGroup4(image, pixel + k, cell + k, Ramp(AdvanceFixed(u0, du, k), du), Ramp(AdvanceFixed(v0, dv, k), dv),
                       Ramp(AdvanceFixed(z0, dz, k), dz));
  }
}

#if ORBIS_HAVE_AVX2

namespace {

using simd::avx2::I32x8;

// Only passing lanes gather; the others keep the pixel they had.
ORBIS_TARGET_AVX2 inline void FillTexturedGroup8(const Image32& image, uint32_t* pixel, int32_t* cell, I32x8 u,
                                                 I32x8 v, I32x8 z) {
  using namespace simd::avx2;
  const I32x8 stored = Load(cell);
  const I32x8 pass = LessThan(z, stored);
  if (LaneBits(pass) == 0) return;
  Store(pixel, GatherTexels8(image, TexelIndex8(u, v), pass, Load(pixel)));
  Store(cell, _mm256_min_epi32(stored, z));
}

// A span shorter than a group: the lanes past its end neither load nor store.
ORBIS_TARGET_AVX2 inline void FillShortTexturedSpan8(const Image32& image, uint32_t* pixel, int32_t* cell,
                                                     int32_t count, I32x8 u, I32x8 v, I32x8 z) {
  using namespace simd::avx2;
  const I32x8 inside = LanesBefore8(count);
  const I32x8 stored = _mm256_maskload_epi32(cell, inside);
  const I32x8 pass = _mm256_and_si256(inside, LessThan(z, stored));
  if (LaneBits(pass) == 0) return;
  const I32x8 texel = GatherTexels8(image, TexelIndex8(u, v), pass, _mm256_setzero_si256());
  _mm256_maskstore_epi32(reinterpret_cast<int*>(pixel), pass, texel);
  _mm256_maskstore_epi32(cell, pass, z);
}

}  // namespace

ORBIS_TARGET_AVX2 void FillTexturedSpanAvx2(const TexturedSpan& s, const Image32& image, ColorBuffer& color,
                                            DepthBuffer& depth) {
  using namespace simd::avx2;
  const int32_t first = s.row * kScreenWidth + s.left;
  uint32_t* pixel = color.pixels + first;
  int32_t* cell = depth.cells + first;
  const int32_t u0 = s.value[kTexturedU], v0 = s.value[kTexturedV], z0 = s.value[kTexturedDepth];
  const int32_t du = s.step[kTexturedU], dv = s.step[kTexturedV], dz = s.step[kTexturedDepth];
  I32x8 u = Ramp(u0, du), v = Ramp(v0, dv), z = Ramp(z0, dz);
  if (s.count < 8) {
    FillShortTexturedSpan8(image, pixel, cell, s.count, u, v, z);
    return;
  }
  const I32x8 du8 = Splat(WrapMul32(du, 8)), dv8 = Splat(WrapMul32(dv, 8)), dz8 = Splat(WrapMul32(dz, 8));
  int32_t k = 0;
  for (; k + 8 <= s.count; k += 8) {
    FillTexturedGroup8(image, pixel + k, cell + k, u, v, z);
    u = Add(u, du8);
    v = Add(v, dv8);
    z = Add(z, dz8);
  }
  if (k < s.count) {
    k = s.count - 8;
    FillTexturedGroup8(image, pixel + k, cell + k, Ramp(AdvanceFixed(u0, du, k), du), Ramp(AdvanceFixed(v0, dv, k), dv),
                       Ramp(AdvanceFixed(z0, dz, k), dz));
  }
}

#else

void FillTexturedSpanAvx2(const TexturedSpan& s, const Image32& image, ColorBuffer& color, DepthBuffer& depth) {
  FillTexturedSpanSse41(s, image, color, depth);
}

#endif
