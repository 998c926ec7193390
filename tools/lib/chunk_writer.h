#pragma once
// Writes 3DS chunk trees, little-endian as the files are: the tests build the
// cases no real file covers with it, make-knot the knot and the model
// generators their models.
#include <cstdint>
#include <cstring>
#include <vector>

struct ChunkWriter {
  std::vector<uint8_t> bytes;

  // Starts a chunk with its length left 0; Close(at) fills it in.
  size_t Open(uint16_t id) {
    const size_t at = bytes.size();
    U16(id);
    U32(0);
    return at;
  }
  void Close(size_t at) {
    const uint32_t length = static_cast<uint32_t>(bytes.size() - at);
    for (int i = 0; i < 4; ++i) bytes[at + 2 + i] = static_cast<uint8_t>(length >> (8 * i));
  }
  void U16(uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void F32(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    U32(bits);
  }
  void Raw(const uint8_t* p, size_t n) { bytes.insert(bytes.end(), p, p + n); }
  // A name with its terminating zero.
  void Name(const char* s) { Raw(reinterpret_cast<const uint8_t*>(s), std::strlen(s) + 1); }
};
