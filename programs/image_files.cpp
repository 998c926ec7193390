/*
 * Packs the colour or depth buffer into one static scratch array, then gives WriteOutputFile a
 * callback that streams that array to a FILE. The scratch must be filled before that call, and as
 * the frame writers share it, two of them must not run at once. ReadPngFile and WriteRgbPngFile
 * use the RgbImage's own memory and go straight to libpng.
 */
#include "programs/image_files.h"

#if ORBIS_HAVE_PNG
#include <png.h>
#endif

#include <cstdio>
#include <cstring>

namespace {

// Scratch for one picture, reused by every write: nothing is allocated per frame.
uint8_t gFileBytes[kScreenPixels * 4];

// The context carries just the byte count; the bytes come from gFileBytes. A short write counts as
// failure.
bool WriteFileBytes(std::FILE* file, const void* count) {
  const size_t n = *static_cast<const size_t*>(count);
  return std::fwrite(gFileBytes, 1, n, file) == n;
}

#if ORBIS_HAVE_PNG
// Here the context is the RGB rows themselves. The row stride of 0 tells libpng that they are
// packed, kScreenWidth * 3 bytes each.
bool WritePngImage(std::FILE* file, const void* context) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = kScreenWidth;
  image.height = kScreenHeight;
  image.format = PNG_FORMAT_RGB;
  const int ok = png_image_write_to_stdio(&image, file, 0, context, 0, nullptr);
  png_image_free(&image);
  return ok != 0;
}
#endif

// Shifts give the same order on any machine: 0x11223344 becomes 44 33 22 11.
void PutLittleEndian(uint32_t word, uint8_t* bytes) {
  bytes[0] = static_cast<uint8_t>(word);
  bytes[1] = static_cast<uint8_t>(word >> 8);
  bytes[2] = static_cast<uint8_t>(word >> 16);
  bytes[3] = static_cast<uint8_t>(word >> 24);
}

}  // namespace

bool WriteBgraFile(const OutputTarget& target, const ColorBuffer& colors, std::string& error) {
  // Bits 0-7 are blue, so the little-endian word is the blue, green, red order.
  for (int i = 0; i < kScreenPixels; ++i) PutLittleEndian(colors.pixels[i], &gFileBytes[i * 4]);
  const size_t count = sizeof gFileBytes;
  return WriteOutputFile(target, WriteFileBytes, &count, error);
}

bool WriteDepthFile(const OutputTarget& target, const DepthBuffer& depths, std::string& error) {
  for (int i = 0; i < kScreenPixels; ++i) {
    // The cast keeps the two's complement bits, so -2 is stored as FE FF FF FF.
    PutLittleEndian(static_cast<uint32_t>(depths.cells[i]), &gFileBytes[i * 4]);
  }
  const size_t count = sizeof gFileBytes;
  return WriteOutputFile(target, WriteFileBytes, &count, error);
}

#if ORBIS_HAVE_PNG
bool WritePngFile(const OutputTarget& target, const ColorBuffer& colors, std::string& error) {
  // Three bytes a pixel fill only the first three quarters of the scratch; 0x00112233 becomes 11
  // 22 33.
  for (int i = 0; i < kScreenPixels; ++i) {
    const uint32_t pixel = colors.pixels[i];
    gFileBytes[i * 3 + 0] = static_cast<uint8_t>(pixel >> 16);
    gFileBytes[i * 3 + 1] = static_cast<uint8_t>(pixel >> 8);
    gFileBytes[i * 3 + 2] = static_cast<uint8_t>(pixel);
  }
  return WriteOutputFile(target, WritePngImage, gFileBytes, error);
}

bool ReadPngFile(const std::string& path, RgbImage& out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  // Alpha has to be noted before the next line replaces the file's format by the wanted one, from
  // which PNG_IMAGE_SIZE then works out the buffer.
  out.hadAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_RGB;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.assign(PNG_IMAGE_SIZE(image), 0);
  // A black background stands in for any alpha; our own files have none.
  png_color black = {0, 0, 0};
  const int ok = png_image_finish_read(&image, &black, out.rgb.data(), 0, nullptr);
  png_image_free(&image);
  return ok != 0;
}

// in.rgb must hold width * height * 3 bytes: libpng is given no length to check against.
bool WriteRgbPngFile(const std::string& path, const RgbImage& in) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(in.width);
  image.height = static_cast<png_uint_32>(in.height);
  image.format = PNG_FORMAT_RGB;
  const int ok = png_image_write_to_file(&image, path.c_str(), 0, in.rgb.data(), 0, nullptr);
  png_image_free(&image);
  return ok != 0;
}
#else
// A build without the PNG library refuses .png names on the command line,
// so this is never reached.
bool WritePngFile(const OutputTarget&, const ColorBuffer&, std::string&) { return false; }
#endif
