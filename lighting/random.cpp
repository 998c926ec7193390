#include "lighting/random.h"

int32_t NextRandom(uint16_t& randomState, int16_t lo, int16_t hi) {
  uint32_t state = (randomState + 0x9248u) & 0xFFFFu;
  state = ((state >> 3) | (state << 13)) & 0xFFFFu;  // rotate right by 3 within 16 bits
  randomState = static_cast<uint16_t>(state);
  const uint32_t span = static_cast<uint16_t>(hi - lo);
  // A scaling of the state into the range, not a remainder: the high half of
  // span * state is at most span - 1.
  const uint32_t drawn = (span * state) >> 16;
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(lo) + drawn));
}
