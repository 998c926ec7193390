#include "app/frame_loop.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

// A page has no time-stamp counter; its clock in microseconds varies as fast
// in the low bits.
uint16_t ReadTimeStampSeed() {
  return static_cast<uint16_t>(static_cast<uint64_t>(emscripten_get_now() * 1000.0) & 0xFFFF);
}
#elif defined(__aarch64__)
// The processor's free-running virtual counter, which user programs may read.
uint16_t ReadTimeStampSeed() {
  uint64_t count;
  __asm__ volatile("mrs %0, cntvct_el0" : "=r"(count));
  return static_cast<uint16_t>(count & 0xFFFF);
}
#else
#include <x86intrin.h>

uint16_t ReadTimeStampSeed() { return static_cast<uint16_t>(__rdtsc() & 0xFFFF); }
#endif
