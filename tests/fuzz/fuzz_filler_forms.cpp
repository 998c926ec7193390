// The eight-lane, four-lane and scalar pixel loops of a filler must give
// the same bits for every triangle, not only for the random ones of the unit
// tests: the fuzzer draws each input with each (that the processor runs) and
// compares the buffers cell by cell. This also covers what the sanitizer cannot see: an AVX2
// gather reading outside an image would show as a different pixel.
//
// Input: records as in fuzz_fillers.cpp (filler byte, three vertices, five
// 16-bit attributes per vertex); the filler byte picks one of the five
// fillers that offer a chosen pixel loop.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "render/bump_spot_stripe_triangle.h"
#include "render/bump_spot_triangle.h"
#include "render/flat_triangle.h"
#include "render/gouraud_triangle.h"
#include "base/cpu_features.h"
#include "render/spot_stripe_triangle.h"
#include "scene/state.h"
#include "tests/fuzz/filler_records.h"

namespace {

constexpr int kMaxRecords = 8;

struct Target {
  ColorBuffer* color;
  DepthBuffer* depth;
};

struct Images {
  Image32* sphereMap;
  Image32* spotMap;
  Image32* stripes;
  Image8* noise;
  Target wide;
  Target narrow;
  Target scalar;
};

Images& TheImages() {
  static Images images = [] {
    Images im{new Image32,
              new Image32,
              new Image32,
              new Image8,
              {new ColorBuffer, new DepthBuffer},
              {new ColorBuffer, new DepthBuffer},
              {new ColorBuffer, new DepthBuffer}};
    BuildStartupImages(*im.sphereMap, *im.spotMap, *im.stripes, *im.noise);
    return im;
  }();
  return images;
}

// One record by the fillers' entries, `form` the widest they may use.
void DrawRecord(simd::SpanForm form, const uint8_t* r, const Images& im, const Target& t) {
  simd::LimitSpanForms(form);
  ScreenVertex v[3];
  ReadRecordVertices(r, v);
  TexCoord tex[3];
  MapCoord map[3];
  ShadeColor shade[3];
  for (int i = 0; i < 3; ++i) {
    const uint8_t* a = r + 19 + 10 * i;
    tex[i] = {ReadInt16(a), ReadInt16(a + 2)};
    map[i] = {ReadInt16(a + 4), ReadInt16(a + 6)};
    shade[i] = {static_cast<uint16_t>(ReadInt16(a + 4)), static_cast<uint16_t>(ReadInt16(a + 6)),
                static_cast<uint16_t>(ReadInt16(a + 8))};
  }
  const uint32_t faceColor = static_cast<uint32_t>(static_cast<uint16_t>(ReadInt16(r + 19))) |
                             static_cast<uint32_t>(static_cast<uint16_t>(ReadInt16(r + 21))) << 16;
  switch (r[0] % 5) {
    case 0: DrawFlatTriangle(v, faceColor, *t.color, *t.depth); break;
    case 1: DrawGouraudTriangle(v, shade, *t.color, *t.depth); break;
    case 2: DrawBumpSpotTriangle(v, tex, map, *im.noise, *im.spotMap, *t.color, *t.depth); break;
    case 3: DrawSpotStripeTriangle(v, tex, map, *im.spotMap, *im.stripes, *t.color, *t.depth); break;
    case 4: DrawBumpSpotStripeTriangle(v, tex, map, *im.noise, *im.spotMap, *im.stripes, *t.color, *t.depth); break;
  }
}

// The harness's own full-screen loops stay out of the coverage feedback.
__attribute__((no_sanitize("coverage"))) void Reset(const Target& t) {
  for (int i = 0; i < kScreenPixels; ++i) {
    t.color->pixels[i] = 0;
    t.depth->cells[i] = kDepthReset;
  }
}

__attribute__((no_sanitize("coverage"))) bool Same(const Target& a, const Target& b) {
  return std::memcmp(a.color->pixels, b.color->pixels, sizeof a.color->pixels) == 0 &&
         std::memcmp(a.depth->cells, b.depth->cells, sizeof a.depth->cells) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TheImages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Images& im = TheImages();
  static const simd::SpanForm detected = simd::DetectSpanForm();
  const bool avx2 = detected >= simd::SpanForm::kAvx2, sse41 = detected >= simd::SpanForm::kSse41;
  Reset(im.wide);
  Reset(im.narrow);
  Reset(im.scalar);
  uint8_t record[kRecordBytes];
  for (int n = 0; n < kMaxRecords && size > 0; ++n) {
    const size_t take = size < kRecordBytes ? size : kRecordBytes;
    std::memset(record, 0, sizeof record);
    std::memcpy(record, data, take);
    data += take;
    size -= take;
    if (avx2) DrawRecord(simd::SpanForm::kAvx2, record, im, im.wide);
    if (sse41) DrawRecord(simd::SpanForm::kSse41, record, im, im.narrow);
    DrawRecord(simd::SpanForm::kScalar, record, im, im.scalar);
  }
  if (avx2 && !Same(im.wide, im.scalar)) std::abort();
  if (sse41 && !Same(im.narrow, im.scalar)) std::abort();
  return 0;
}
