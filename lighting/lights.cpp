/*
 * Draws light directions and weights from one generator state, so a seed fixes the whole table.
 * Drawn directions are not unit length; NormalizeLights has to run before they are used for
 * lighting.
 */
#include "lighting/lights.h"

#include "lighting/random.h"
#include "base/numeric.h"
#include "scene/vector_ops.h"

void NormalizeLights(LightTable& table) {
  for (LightRecord& light : table.lights) NormalizeVector(light.direction);
}

void RandomizeLights(LightTable& table, uint16_t& randomState, uint16_t seed) {
  randomState = seed;
  // Twelve draws per light, in this order; sharpness and fillers stay.
  for (LightRecord& light : table.lights) {
    const Extended x = NextRandom(randomState, 0, 800) - 400;
    const Extended y = NextRandom(randomState, 0, 800) - 400;
    const Extended z = NextRandom(randomState, 0, 1000);
    light.direction = {StoreFloat(x / 400), StoreFloat(y / 400), StoreFloat(-z / 500)};  // a draw of 0 gives -0
    for (int16_t& specular : light.specular) specular = static_cast<int16_t>(NextRandom(randomState, 220, 255));
    // The upper bound is exclusive, so each channel keeps ambient < diffuse < specular; specular
    // must be drawn first, then diffuse.
    for (int k = 0; k < 3; ++k) {
      light.diffuse[k] = static_cast<int16_t>(NextRandom(randomState, 100, light.specular[k]));
    }
    for (int k = 0; k < 3; ++k) {
      light.ambient[k] = static_cast<int16_t>(NextRandom(randomState, 1, light.diffuse[k]));
    }
  }
}
