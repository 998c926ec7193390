#pragma once
#include <cstdint>

#include "scene/state.h"

// Fills the noise from the generator (start-up runs it from state 0) and blurs it.
void BuildNoiseTexture(uint16_t& randomState, Image8& noise);
void BuildStripeTexture(Image32& stripes);

// The steps of BuildNoiseTexture: one generator draw in 0..254 per texel,
// then four in-place passes of the four-neighbour average.
void FillNoiseTexture(uint16_t& randomState, Image8& noise);
void BlurNoiseOnce(Image8& noise);
