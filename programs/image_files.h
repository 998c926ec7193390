#pragma once
// Files the headless renderer writes: raw buffers in a fixed byte order, and PNG.
#include <cstdint>
#include <string>
#include <vector>

#include "scene/state.h"
#include "base/output_files.h"

// Each writer puts the whole file at the target or leaves the target as it
// was (WriteOutputFile); `error` then says why.

// 1,440,000 bytes: per pixel blue, green, red, fourth byte, top row first,
// whatever the byte order of the machine.
bool WriteBgraFile(const OutputTarget& target, const ColorBuffer& colors, std::string& error);

// 360,000 signed 32-bit cells, each little-endian.
bool WriteDepthFile(const OutputTarget& target, const DepthBuffer& depths, std::string& error);

// An opaque 8-bit RGB PNG of the colour buffer; the fourth byte is dropped.
// (The Windows and 32-bit Linux builds have no PNG library: ORBIS_HAVE_PNG is
// 0 there and only the raw files are written.)
bool WritePngFile(const OutputTarget& target, const ColorBuffer& colors, std::string& error);

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // red, green, blue per pixel, rows top first
  bool hadAlpha = false;     // the file carried an alpha channel
};

// Decodes any PNG into 8-bit RGB; false if it cannot be read.
bool ReadPngFile(const std::string& path, RgbImage& image);

// Writes 8-bit RGB rows as a PNG of any size.
bool WriteRgbPngFile(const std::string& path, const RgbImage& image);
