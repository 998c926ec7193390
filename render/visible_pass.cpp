#include "render/visible_pass.h"

#include <algorithm>
#include <tuple>

#include "base/worker_pool.h"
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

// The last measure of the scene: the pixels its faces cover (a pixel once
// for every face over it), the pixels written, and its faces. Render's own,
// made once with the program; frames are drawn one at a time.
struct SceneDepth {
  int64_t coveredPixels = 0;
  int64_t writtenPixels = 0;
  int64_t faces = 0;
  bool measured = false;
  int framesSinceMeasure = 0;
};
SceneDepth gSceneDepth;

// Twice the area of a face on the screen, at most twice its box's clipped to
// the screen (a face of a zoomed-in model may reach far past it).
int64_t DoubledScreenArea(const ScreenVertex c[3]) {
  const int64_t ax = c[1].x - c[0].x, ay = c[1].y - c[0].y;
  const int64_t bx = c[2].x - c[0].x, by = c[2].y - c[0].y;
  const int64_t doubled = std::abs(ax * by - ay * bx);
  const int64_t left = std::clamp<int64_t>(std::min({c[0].x, c[1].x, c[2].x}), 0, kScreenWidth);
  const int64_t right = std::clamp<int64_t>(std::max({c[0].x, c[1].x, c[2].x}), 0, kScreenWidth);
  const int64_t top = std::clamp<int64_t>(std::min({c[0].y, c[1].y, c[2].y}), 0, kScreenHeight);
  const int64_t bottom = std::clamp<int64_t>(std::max({c[0].y, c[1].y, c[2].y}), 0, kScreenHeight);
  return std::min(doubled, 2 * (right - left) * (bottom - top));
}

// Enough faces and rows for the measure to settle within a few per cent.
constexpr uint32_t kSampledFaces = 8192;
constexpr int kRowsPerSample = 4;

int64_t CountCoveredPixels(const MeshStore& mesh) {
  const uint32_t stride = std::max(1u, mesh.faceCount / kSampledFaces);
  int64_t doubled = 0;
  for (uint32_t f = 0; f < mesh.faceCount; f += stride) {
    const Face& face = mesh.faces[f];
    // A face with an index past the mesh's is rare; it is left out.
    if (face.a >= mesh.vertexCount || face.b >= mesh.vertexCount || face.c >= mesh.vertexCount) continue;
    const ScreenVertex* const v = mesh.projectedVertices;
    const ScreenVertex corner[3] = {v[face.a], v[face.b], v[face.c]};
    doubled += DoubledScreenArea(corner);
  }
  return doubled / 2 * stride;
}

// Whole rows hold whole groups of four.
static_assert(kScreenWidth % 4 == 0);
int64_t CountWrittenPixels(const DepthBuffer& depth) {
  using namespace simd;
  const I32x4 reset = Splat(kDepthReset);
  int64_t written = 0;
  for (int row = 0; row < kScreenHeight; row += kRowsPerSample) {
    const int32_t* const cells = depth.cells + row * kScreenWidth;
    for (int k = 0; k < kScreenWidth; k += 4) written += __builtin_popcount(LaneBits(LessThan(Load(cells + k), reset)));
  }
  return written * kRowsPerSample;
}

// Faces that win no pixel, as the measure can tell: at most one face wins
// each written pixel, and the faces win about in proportion to their area.
int64_t FacesWinningNothing(const SceneDepth& depth) {
  const int64_t winning = depth.coveredPixels == 0 ? 0 : depth.faces * depth.writtenPixels / depth.coveredPixels;
  return depth.faces - std::min(winning, depth.writtenPixels);
}

// What the second pass costs beyond the first, per frame (in nanoseconds),
// per face and per face that wins nothing (the second pass passes it over),
// per pixel covered and per pixel written (in picoseconds): fitted, by mode,
// to frames timed in one pass and two on the knot at seven zooms, spheres of
// 50,000 to a million faces, a torus, nested spheres and the sample models
// (docs/performance.md). One thread pays for each face's setup in full; on
// many, the sweep between the passes weighs most on a small model.
struct TwoPassCosts {
  int64_t frameNs, perFacePs, perIdleFacePs, perCoveredPs, perWrittenPs;
};
constexpr TwoPassCosts kOneThreadCosts[8] = {
    {230046, 31474, -36728, -271, 2317},   // mode 0
    {124246, 205881, -302966, 289, -495},  // mode 1
    {114033, 155709, -220431, 110, -189},  // mode 2
    {11340, 72439, -129826, -794, 1785},   // mode 3
    {111568, 145677, -196250, 131, -199},  // mode 4
    {38708, -468, -7971, -984, 3525},      // mode 5
    {5000, 9113, -17068, -1012, 2941},     // mode 6
    {5000, 29857, -49797, -1136, 2269},    // mode 7
};
constexpr TwoPassCosts kSharedCosts[8] = {
    {27120, 6903, -7658, -42, 300},  // mode 0
    {31369, 4706, -5716, -23, 87},   // mode 1
    {33015, -966, 1355, -67, 17},    // mode 2
    {34066, 997, -2058, -42, -160},  // mode 3
    {33507, 1695, -1387, -35, 117},  // mode 4
    {32669, -7989, 8667, -85, 151},  // mode 5
    {40648, -8243, 8773, -80, -21},  // mode 6
    {34936, -488, 355, -27, -324},   // mode 7
};

bool PaysToShadeOnce(const TwoPassCosts& costs, const SceneDepth& depth) {
  // With no pixel written there is nothing to shade once (and the fit holds
  // only for scenes that show something).
  if (!depth.measured || depth.writtenPixels == 0) return false;
  const int64_t extraPs = costs.frameNs * 1000 + costs.perFacePs * depth.faces +
                          costs.perIdleFacePs * FacesWinningNothing(depth) + costs.perCoveredPs * depth.coveredPixels +
                          costs.perWrittenPs * depth.writtenPixels;
  return extraPs < 0;
}

}  // namespace

void ChooseShadingPasses(ShadingPasses passes) { gShadingPasses = passes; }

bool ShadesVisibleOnce(const Scene& scene) {
  switch (gShadingPasses) {
    case ShadingPasses::kOne: return false;
    case ShadingPasses::kTwo: return true;
    case ShadingPasses::kByMode: break;
  }
  const bool oneThread = scene.workers == nullptr || scene.workers->threadCount == 1;
  const TwoPassCosts* const costs = oneThread ? kOneThreadCosts : kSharedCosts;
  return PaysToShadeOnce(costs[DrawnMode(scene.view.renderMode)], gSceneDepth);
}

void MeasureSceneDepth(const Scene& scene) {
  SceneDepth& depth = gSceneDepth;
  if (depth.measured && ++depth.framesSinceMeasure < kFramesPerMeasure) return;
  depth.coveredPixels = CountCoveredPixels(scene.mesh);
  depth.writtenPixels = CountWrittenPixels(scene.depthBuffer);
  depth.faces = scene.mesh.faceCount;
  depth.measured = true;
  depth.framesSinceMeasure = 0;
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
