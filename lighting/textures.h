#pragma once
#include <cstdint>

#include "scene/state.h"

// Fills the noise from the generator (start-up runs it from state 0) and blurs it.
void BuildNoiseTexture(uint16_t& randomState, Image8& noise);
void BuildStripeTexture(Image32& stripes);
