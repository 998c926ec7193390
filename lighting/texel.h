#pragma once
// Packing of blue, green and red into a 32-bit texel, and the visit of the
// light records that both light-map builders share.
#include <cstdint>

#include "lighting/light_maps.h"
#include "lighting/lights.h"

inline uint32_t PackTexel(const ChannelValues& values) {
  return static_cast<uint32_t>(values.channel[0]) | static_cast<uint32_t>(values.channel[1]) << 8 |
         static_cast<uint32_t>(values.channel[2]) << 16;
}

// The builders visit records while their byte offset, stepped by one record,
// is below byteSize; the table never holds more than kLightCount of them.
inline int VisitedLightCount(const LightTable& table) {
  int count = 0;
  for (int offset = 0; offset < table.byteSize && count < kLightCount; offset += kLightRecordBytes) ++count;
  return count;
}
