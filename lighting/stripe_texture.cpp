#include "lighting/textures.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;  // all four bytes set
constexpr uint32_t kRed = 0x00FF0000u;    // red byte only, fourth byte clear
constexpr int kBandWidth = 16;

}  // namespace

void BuildStripeTexture(Image32& stripes) {
  for (int row = 0; row < kMapSize; ++row) {
    for (int column = 0; column < kMapSize; ++column) {
      stripes.texels[row * kMapSize + column] = (column % (2 * kBandWidth)) < kBandWidth ? kWhite : kRed;
    }
  }
}
