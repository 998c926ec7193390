#include "lighting/light_maps.h"
#include "base/numeric.h"

ChannelValues LightResponse(const LightRecord& light, Extended c) {
  Extended highlight = c * c;  // c^2, c^4, c^8
  highlight = highlight * highlight;
  highlight = highlight * highlight;
  if (light.sharpness == 255) {  // three more squarings: c^64
    highlight = highlight * highlight;
    highlight = highlight * highlight;
    highlight = highlight * highlight;
  }
  ChannelValues result;
  for (int k = 0; k < 3; ++k) {
    // A weighted mean of highlight, cosine and 1, scaled by the specular
    // weight: the channel peaks at exactly `specular` when c = 1.
    const Extended specular = light.specular[k];
    const int32_t total = light.diffuse[k] + light.ambient[k] + light.specular[k];
    const Extended value = ((highlight * specular + c * light.diffuse[k]) + light.ambient[k]) * specular / total;
    result.channel[k] = RoundToInt32(value);
  }
  return result;
}
