// Every triangle filler on arbitrary vertices: the whole signed 16-bit range
// for x, y, depth and every attribute. The buffers and images are separate
// heap blocks so that AddressSanitizer sees any access past one of them
// (inside one Scene record an overrun would land in the next member).
//
// Input: a sequence of 49-byte records, each one filler call:
//   byte 0       filler (mod 8; 7 calls BumpSpotTexel with four raw 32-bit values)
//   bytes 1-18   three vertices: x, y, depth (little-endian int16)
//   bytes 19-48  five 16-bit attributes per vertex, read as each filler wants them
// A short last record is padded with zeros.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "render/bump_spot_stripe_triangle.h"
#include "base/cpu_features.h"
#include "render/bump_spot_span.h"
#include "render/bump_spot_triangle.h"
#include "render/flat_triangle.h"
#include "render/gouraud_triangle.h"
#include "render/modulated_triangle.h"
#include "render/spot_stripe_triangle.h"
#include "render/textured_triangle.h"
#include "scene/state.h"
#include "tests/fuzz/filler_records.h"

namespace {

constexpr int kMaxRecords = 16;  // a few triangles per input also exercise the depth test

struct Images {
  Image32* sphereMap;
  Image32* spotMap;
  Image32* stripes;
  Image8* noise;
  ColorBuffer* color;
  DepthBuffer* depth;
};

volatile uint32_t texelSink;

Images& TheImages() {
  static Images images = [] {
    Images im{new Image32, new Image32, new Image32, new Image8, new ColorBuffer, new DepthBuffer};
    // The images the program draws with, built once as at start-up.
    BuildStartupImages(*im.sphereMap, *im.spotMap, *im.stripes, *im.noise);
    return im;
  }();
  return images;
}

void DrawRecord(const uint8_t* r, Images& im) {
  ScreenVertex v[3];
  ReadRecordVertices(r, v);
  int16_t a[3][5];
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 5; ++k) a[i][k] = ReadInt16(r + 19 + 10 * i + 2 * k);
  TexCoord tex[3];
  MapCoord map[3];
  ShadeColor shade[3];
  for (int i = 0; i < 3; ++i) {
    tex[i] = {a[i][0], a[i][1]};
    map[i] = {a[i][2], a[i][3]};
    shade[i] = {static_cast<uint16_t>(a[i][2]), static_cast<uint16_t>(a[i][3]), static_cast<uint16_t>(a[i][4])};
  }
  const uint32_t faceColor = static_cast<uint32_t>(static_cast<uint16_t>(a[0][0])) |
                             static_cast<uint32_t>(static_cast<uint16_t>(a[0][1])) << 16;
  switch (r[0] & 7) {
    case 0: DrawFlatTriangle(v, faceColor, *im.color, *im.depth); break;
    case 1: DrawGouraudTriangle(v, shade, *im.color, *im.depth); break;
    case 2: DrawTexturedTriangle(v, tex, *im.spotMap, *im.color, *im.depth); break;
    case 3: DrawTexturedTriangle(v, tex, *im.stripes, *im.color, *im.depth); break;
    case 4: DrawModulatedTriangle(v, tex, shade, *im.stripes, *im.color, *im.depth); break;
    case 5: DrawBumpSpotTriangle(v, tex, map, *im.noise, *im.spotMap, *im.color, *im.depth); break;
    case 6:
      if (r[0] & 8)
        DrawSpotStripeTriangle(v, tex, map, *im.spotMap, *im.stripes, *im.color, *im.depth);
      else
        DrawBumpSpotStripeTriangle(v, tex, map, *im.noise, *im.spotMap, *im.stripes, *im.color, *im.depth);
      break;
    case 7: {
      // The interpolated values reach the lookup after 32-bit wrapping, so any word can.
      int32_t w[4];
      std::memcpy(w, r + 1, sizeof w);
      const uint32_t texel = BumpSpotTexel(w[0], w[1], w[2], w[3], *im.noise, *im.spotMap);
      texelSink = texel;
      break;
    }
  }
}

// The harness's own full-screen loops stay out of the coverage feedback:
// traced comparisons on 360,000 cells per input would cost more than the drawing.
__attribute__((no_sanitize("coverage"))) void ResetBuffers(Images& im) {
  for (int i = 0; i < kScreenPixels; ++i) {
    im.color->pixels[i] = 0;
    im.depth->cells[i] = kDepthReset;
  }
}

// The depth test over the whole sequence: a cell only ever gets nearer than
// the reset value, and a pixel is written only where its depth passed.
__attribute__((no_sanitize("coverage"))) void CheckDepthTest(const Images& im) {
  for (int i = 0; i < kScreenPixels; ++i) {
    const int32_t depth = im.depth->cells[i];
    if (depth > kDepthReset) std::abort();
    if (im.color->pixels[i] != 0 && depth == kDepthReset) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
#ifdef ORBIS_FUZZ_HIDE_AVX2
  simd::LimitSpanForms(simd::SpanForm::kSse41);
  if (simd::HasAvx2()) std::abort();
#endif
  TheImages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Images& im = TheImages();
  ResetBuffers(im);
  uint8_t record[kRecordBytes];
  for (int n = 0; n < kMaxRecords && size > 0; ++n) {
    const size_t take = size < kRecordBytes ? size : kRecordBytes;
    std::memset(record, 0, sizeof record);
    std::memcpy(record, data, take);
    data += take;
    size -= take;
    DrawRecord(record, im);
  }
  CheckDepthTest(im);
  return 0;
}
