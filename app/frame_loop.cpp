#include "app/frame_loop.h"

#include <x86intrin.h>

uint16_t ReadTimeStampSeed() {
  return static_cast<uint16_t>(__rdtsc() & 0xFFFF);
}
