#include "lighting/random.h"
#include "lighting/textures.h"

namespace {

constexpr uint32_t kIndexMask = kMapTexels - 1;  // neighbours wrap over the whole texture, not per row
constexpr int kBlurPasses = 4;

}  // namespace

void FillNoiseTexture(uint16_t& randomState, Image8& noise) {
  for (uint8_t& texel : noise.texels) texel = static_cast<uint8_t>(NextRandom(randomState, 0, 255));
}

void BlurNoiseOnce(Image8& noise) {
  // In place: the left and upper neighbours already hold this pass's values
  // (except across the wrap at the start), the right and lower ones the last
  // pass's. The texel's own value does not enter its average.
  uint8_t* n = noise.texels;
  // The left neighbour is carried in a register: texel 0 starts from the
  // old last texel, every later one from the value just written.
  uint32_t left = n[kMapTexels - 1];
  for (uint32_t i = 0; i < kMapTexels; ++i) {
    const uint32_t others = n[(i + 1) & kIndexMask] + n[(i - kMapSize) & kIndexMask] + n[(i + kMapSize) & kIndexMask];
    left = (left + others) >> 2;
    n[i] = static_cast<uint8_t>(left);
  }
}

void BuildNoiseTexture(uint16_t& randomState, Image8& noise) {
  FillNoiseTexture(randomState, noise);
  for (int pass = 0; pass < kBlurPasses; ++pass) BlurNoiseOnce(noise);
}
