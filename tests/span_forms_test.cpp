// The choice of pixel loops: every filler draws the same bits by each form
// the processor runs, and the limit for tests lowers the default form but
// never grants one the processor lacks.
#include <gtest/gtest.h>

#include <random>

#include "prepared_scene.h"
#include "base/cpu_features.h"
#include "filler_adapters.h"

namespace {

using simd::SpanForm;

// Restores the detected forms whatever a test limited them to.
struct FormLimitGuard {
  ~FormLimitGuard() { simd::LimitSpanForms(SpanForm::kAvx2); }
};

// Random faces reaching the clipping, the 16-bit wrap and texture positions
// outside the images, on the program's own images, by every filler in every
// form against the model.
TEST(SpanFormsTest, EveryFillerDrawsTheModelsBitsByEveryForm) {
  const Scene& scene = PreparedScene();
  filler_model::Images images;
  *images.noise = scene.noiseTexture;
  *images.light = scene.spotLightMap;
  *images.texture = scene.stripeTexture;
  auto check = [](const auto& filler, const char* name) {
    const filler_model::Outcome o = filler_model::CompareTriangles(
        filler, 7, 1500, -2000 << 8, 2000 << 8,
        [&filler](std::mt19937& rng, bool wide) { return filler_model::RandomVertex(filler.rules, rng, wide); });
    EXPECT_EQ(o.difference, "") << name;
    EXPECT_GT(o.drawn, 10000) << name;
  };
  check(filler_model::Flat{{}, 0x00123456u}, "flat");
  check(filler_model::Gouraud{}, "gouraud");
  check(filler_model::Textured{images.texture.get()}, "textured");
  check(filler_model::Modulated{{}, images.texture.get()}, "modulated");
  using filler_model::SpotMode;
  check(filler_model::SpotFiller<SpotMode::kBumpSpot>{{}, &images}, "bump spot");
  check(filler_model::SpotFiller<SpotMode::kSpotStripe>{{}, &images}, "spot stripe");
  check(filler_model::SpotFiller<SpotMode::kBumpSpotStripe>{{}, &images}, "bump spot stripe");
}

TEST(SpanFormsTest, TheLimitLowersTheDefaultFormAndNeverRaisesItPastTheProcessor) {
  FormLimitGuard restore;
  const SpanForm detected = simd::DetectSpanForm();
  EXPECT_EQ(simd::WidestSpanForm(), detected);
  for (SpanForm limit : {SpanForm::kAvx2, SpanForm::kScalar, SpanForm::kSse41, SpanForm::kAvx2}) {
    simd::LimitSpanForms(limit);
    const SpanForm expected = limit < detected ? limit : detected;
    EXPECT_EQ(simd::WidestSpanForm(), expected) << int(limit);
    EXPECT_TRUE(simd::SpanFormRuns(SpanForm::kScalar));
    EXPECT_EQ(simd::HasSse41(), expected >= SpanForm::kSse41) << int(limit);
    EXPECT_EQ(simd::HasAvx2(), expected == SpanForm::kAvx2) << int(limit);
  }
}

}  // namespace
