#pragma once
#include <cstdint>

// One step of the 16-bit generator; returns a value in lo..hi-1 for lo < hi.
int32_t NextRandom(uint16_t& randomState, int16_t lo, int16_t hi);
