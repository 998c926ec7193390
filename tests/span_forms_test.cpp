// The choice of pixel loops: every filler draws the same bits by each form
// the processor runs, and the limit for tests lowers the default form but
// never grants one the processor lacks.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "prepared_scene.h"
#include "render/bump_spot_stripe_triangle.h"
#include "render/bump_spot_triangle.h"
#include "render/cpu_features.h"
#include "render/flat_triangle.h"
#include "render/gouraud_triangle.h"
#include "render/modulated_triangle.h"
#include "render/spot_stripe_triangle.h"
#include "render/textured_triangle.h"
#include "span_model.h"

namespace {

using span_model::Buffers;
using simd::SpanForm;

// One random face's inputs, wide enough to reach the clipping, the 16-bit
// wrap and texture positions outside the images.
struct Face {
  ScreenVertex v[3];
  TexCoord tex[3];
  MapCoord map[3];
  ShadeColor shade[3];
  uint32_t faceColor;
};

Face RandomFace(std::mt19937& rng, bool far) {
  std::uniform_int_distribution<int32_t> wide(INT16_MIN, INT16_MAX), x(-60, 860), y(-60, 510), z(-3000, 3000),
      coord(-20, 531), byte(0, 255);
  Face f;
  for (int i = 0; i < 3; ++i) {
    f.v[i] = {int16_t(far ? wide(rng) : x(rng)), int16_t(far ? wide(rng) : y(rng)), int16_t(z(rng))};
    f.tex[i] = {int16_t(coord(rng)), int16_t(coord(rng))};
    f.map[i] = {int16_t(coord(rng)), int16_t(coord(rng))};
    f.shade[i] = {uint16_t(byte(rng)), uint16_t(byte(rng)), uint16_t(byte(rng))};
  }
  f.faceColor = static_cast<uint32_t>(rng());
  return f;
}

using DrawAs = std::function<void(SpanForm, const Face&, Buffers&)>;

struct Filler {
  const char* name;
  DrawAs draw;
};

std::vector<Filler> Fillers(const Scene& s) {
  return {
      {"flat", [](SpanForm form, const Face& f, Buffers& b) { DrawFlatTriangleAs(form, f.v, f.faceColor, *b.color, *b.depth); }},
      {"gouraud",
       [](SpanForm form, const Face& f, Buffers& b) { DrawGouraudTriangleAs(form, f.v, f.shade, *b.color, *b.depth); }},
      {"textured",
       [&s](SpanForm form, const Face& f, Buffers& b) {
         DrawTexturedTriangleAs(form, f.v, f.tex, s.stripeTexture, *b.color, *b.depth);
       }},
      {"modulated",
       [&s](SpanForm form, const Face& f, Buffers& b) {
         DrawModulatedTriangleAs(form, f.v, f.tex, f.shade, s.stripeTexture, *b.color, *b.depth);
       }},
      {"bump spot",
       [&s](SpanForm form, const Face& f, Buffers& b) {
         DrawBumpSpotTriangleAs(form, f.v, f.tex, f.map, s.noiseTexture, s.spotLightMap, *b.color, *b.depth);
       }},
      {"spot stripe",
       [&s](SpanForm form, const Face& f, Buffers& b) {
         DrawSpotStripeTriangleAs(form, f.v, f.tex, f.map, s.spotLightMap, s.stripeTexture, *b.color, *b.depth);
       }},
      {"bump spot stripe",
       [&s](SpanForm form, const Face& f, Buffers& b) {
         DrawBumpSpotStripeTriangleAs(form, f.v, f.tex, f.map, s.noiseTexture, s.spotLightMap, s.stripeTexture,
                                      *b.color, *b.depth);
       }},
  };
}

std::vector<SpanForm> FormsThisProcessorRuns() {
  std::vector<SpanForm> forms;
  for (SpanForm form : {SpanForm::kScalar, SpanForm::kSse41, SpanForm::kAvx2})
    if (simd::SpanFormRuns(form)) forms.push_back(form);
  return forms;
}

// Restores the detected forms whatever a test limited them to.
struct FormLimitGuard {
  ~FormLimitGuard() { simd::LimitSpanForms(SpanForm::kAvx2); }
};

TEST(SpanFormsTest, EveryFillerDrawsTheSameBitsByEveryForm) {
  const Scene& scene = PreparedScene();
  const std::vector<SpanForm> forms = FormsThisProcessorRuns();
  for (const Filler& filler : Fillers(scene)) {
    std::mt19937 rng(7);
    std::vector<Buffers> drawn(forms.size());
    drawn[0].Randomize(rng, -2000 << 8, 2000 << 8);
    for (size_t k = 1; k < forms.size(); ++k) drawn[k].CopyFrom(drawn[0]);
    for (int i = 0; i < 1500; ++i) {
      const Face face = RandomFace(rng, i % 5 == 0);
      for (size_t k = 0; k < forms.size(); ++k) filler.draw(forms[k], face, drawn[k]);
      if (i % 50 != 49) continue;
      for (size_t k = 1; k < forms.size(); ++k)
        ASSERT_TRUE(drawn[k] == drawn[0]) << filler.name << ": form " << int(forms[k]) << " after face " << i;
    }
  }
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
