#pragma once
// Normalising the three lights, and drawing new ones with the 16-bit random generator.
#include <cstdint>

#include "scene/light_records.h"

// Replaces each direction by NormalizeVector of itself (a zero vector stays zero).
void NormalizeLights(LightTable& table);

// Seeds the generator with `seed` (the program passes the low 16 bits of the
// time-stamp counter) and draws new directions and weights for all three lights.
void RandomizeLights(LightTable& table, uint16_t& randomState, uint16_t seed);
