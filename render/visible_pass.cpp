#include "render/visible_pass.h"

#include <tuple>

#include "render/bump_spot_span.h"
#include "render/bump_spot_stripe_span.h"
#include "render/depth_span.h"
#include "render/gouraud_span.h"
#include "render/modulated_span.h"
#include "render/simd.h"
#include "render/spot_stripe_span.h"
#include "render/textured_span.h"

namespace {

// The walk of x and depth alone, through the flat rule's pixels.
template <class Rule>
void DrawDepths(const ScreenVertex v[3], uint32_t faceNumber, ColorBuffer& color, DepthBuffer& depth, RowBand band) {
  SetupVertex<kFlatCount> corner[3];
  for (int i = 0; i < 3; ++i) PutSetupVertex(corner[i], v[i].y, v[i].x, v[i].depth);
  DrawFace(Rule{{{}, faceNumber}}, corner, band, color, depth);
}

// Mode 2 textures with the normals' light-map positions, as its inputs give them.
bool HasMapCoordsInsideImage(const Scene& scene, const VertexInputTable& table, const uint32_t index[3]) {
  CornerInputs in;
  GatherCornerInputs(scene, NormalRead::kMapCoords, table, index, in);
  const TexCoord coord[3] = {{in.map[0].mx, in.map[0].my}, {in.map[1].mx, in.map[1].my}, {in.map[2].mx, in.map[2].my}};
  return HasCoordinatesInsideImage(coord);
}

bool HasTexCoordsInsideImage(const Scene& scene, const uint32_t index[3]) {
  const TexCoord* const tex = scene.mesh.texCoords;
  const TexCoord coord[3] = {tex[index[0]], tex[index[1]], tex[index[2]]};
  return HasCoordinatesInsideImage(coord);
}

// The rule whose x and depth each mode walks.
template <int kMode>
using DepthRuleOfMode = DepthOnlyRule<
    std::tuple_element_t<kMode, std::tuple<FlatRule, GouraudRule, TexturedRule, BumpSpotRule, TexturedRule,
                                           ModulatedRule, SpotStripeRule, BumpSpotStripeRule>>>;

template <int kMode>
void DrawRunDepthsOfMode(Scene& scene, const VertexInputTable& table, const DepthRun& run) {
  for (int k = 0; k < run.count; ++k) {
    const uint32_t* const index = run.index[k];
    if constexpr (kMode == 2)
      if (!HasMapCoordsInsideImage(scene, table, index)) continue;
    if constexpr (kMode == 4)
      if (!HasTexCoordsInsideImage(scene, index)) continue;
    DrawDepths<DepthRuleOfMode<kMode>>(run.corner[k], run.number[k], scene.colorBuffer, scene.depthBuffer, run.band);
  }
}

constexpr void (*kDepthDrawers[8])(Scene&, const VertexInputTable&, const DepthRun&) = {
    DrawRunDepthsOfMode<0>, DrawRunDepthsOfMode<1>, DrawRunDepthsOfMode<2>, DrawRunDepthsOfMode<3>,
    DrawRunDepthsOfMode<4>, DrawRunDepthsOfMode<5>, DrawRunDepthsOfMode<6>, DrawRunDepthsOfMode<7>};

ShadingPasses gShadingPasses = ShadingPasses::kByMode;

constexpr bool kTwoPassModes[8] = {false, false, false, true, false, false, true, true};

// The fixed store holds the embedded knot alone; a user's model has a block
// of its own.
bool HoldsTheKnot(const MeshStore& mesh) { return mesh.faces == mesh.fixed.faces; }

}  // namespace

void ChooseShadingPasses(ShadingPasses passes) { gShadingPasses = passes; }

bool ShadesVisibleOnce(const Scene& scene) {
  switch (gShadingPasses) {
    case ShadingPasses::kOne: return false;
    case ShadingPasses::kTwo: return true;
    case ShadingPasses::kByMode: break;
  }
  return kTwoPassModes[DrawnMode(scene.view.renderMode)] && HoldsTheKnot(scene.mesh);
}

void DrawDepthsInBand(Scene& scene, const VertexInputTable& table, const DepthRun& run) {
  kDepthDrawers[DrawnMode(scene.view.renderMode)](scene, table, run);
}

// Whole rows hold whole groups of four. A written cell's compare mask is all
// ones, so subtracting it adds one. Neighbouring pixels mostly hold one
// face: a group of them all the face marked last marks nothing.
static_assert(kScreenWidth % 4 == 0);
void MarkNearestFaces(Scene& scene, RowBand band, uint64_t* marks) {
  using namespace simd;
  if (band.end <= band.first) return;
  const int first = band.first * kScreenWidth;
  int32_t* const cells = scene.depthBuffer.cells + first;
  const uint32_t* const faces = scene.colorBuffer.pixels + first;
  const int count = (band.end - band.first) * kScreenWidth;
  const I32x4 reset = Splat(kDepthReset);
  uint32_t lastMarked = UINT32_MAX;  // no face's number
  for (int k = 0; k < count; k += 4) {
    const I32x4 z = Load(cells + k);
    const I32x4 written = LessThan(z, reset);
    const I32x4 face = Load(faces + k);
    if (LaneBits(AndNot(Equal(face, Splat(static_cast<int32_t>(lastMarked))), written)) != 0) {
      for (int lane = 0; lane < 4; ++lane) {
        if (cells[k + lane] >= kDepthReset) continue;
        lastMarked = faces[k + lane];
        marks[lastMarked / 64] |= uint64_t{1} << (lastMarked % 64);
      }
    }
    Store(cells + k, Sub(z, written));
  }
}
