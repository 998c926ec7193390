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

ShadingPasses gShadingPasses = ShadingPasses::kByTiming;

// Render's own, made once with the program; frames are drawn one at a time,
// and only the frame's caller touches them, before and after the workers.
PassTimer gPassTimers[8];

bool IsSameKey(const PassTimingKey& a, const PassTimingKey& b) {
  return a.faces == b.faces && a.vertices == b.vertices && a.scale == b.scale && a.threads == b.threads;
}

void StartTiming(PassTimer& timer) {
  timer.timedFrames = 0;
  timer.framesSinceTiming = 0;
}

bool IsTiming(const PassTimer& timer) { return timer.timedFrames < 2 * kTimedFramesPerPath; }

// The faster path, the present one kept unless the other beats it by the margin.
bool PickFasterPath(const PassTimer& timer) {
  const int64_t kept = timer.leastNs[timer.twoPasses];
  const int64_t other = timer.leastNs[!timer.twoPasses];
  return other < kept - kept / kSwitchMargin ? !timer.twoPasses : timer.twoPasses;
}

}  // namespace

PassTimingKey PassTimingKeyOf(const Scene& scene) {
  return {scene.mesh.faceCount, scene.mesh.vertexCount, scene.view.scale,
          scene.workers == nullptr ? 1 : scene.workers->threadCount};
}

const PassTimer& PassTimerOf(const Scene& scene) { return gPassTimers[DrawnMode(scene.view.renderMode)]; }

bool PickNextPath(PassTimer& timer, const PassTimingKey& key) {
  // A change waits a few frames, so a zoom held down is timed when it has
  // gone on a while, not every frame; one while timing just joins in.
  if (!IsSameKey(timer.key, key) && !IsTiming(timer))
    timer.framesSinceTiming = std::max(timer.framesSinceTiming, kFramesBetweenTimings - kFramesToSettle);
  timer.key = key;
  if (!IsTiming(timer) && ++timer.framesSinceTiming >= kFramesBetweenTimings) StartTiming(timer);
  return IsTiming(timer) ? timer.timedFrames % 2 == 1 : timer.twoPasses;
}

void RecordPathTime(PassTimer& timer, bool twoPasses, int64_t nanoseconds) {
  if (!IsTiming(timer)) return;
  int64_t& least = timer.leastNs[twoPasses];
  least = timer.timedFrames < 2 ? nanoseconds : std::min(least, nanoseconds);
  if (++timer.timedFrames == 2 * kTimedFramesPerPath) timer.twoPasses = PickFasterPath(timer);
}

void ChooseShadingPasses(ShadingPasses passes) { gShadingPasses = passes; }

bool ShadesVisibleOnce(const Scene& scene) {
  switch (gShadingPasses) {
    case ShadingPasses::kOne: return false;
    case ShadingPasses::kTwo: return true;
    case ShadingPasses::kByTiming: break;
  }
  return PickNextPath(gPassTimers[DrawnMode(scene.view.renderMode)], PassTimingKeyOf(scene));
}

void NoteShadingTime(const Scene& scene, bool twoPasses, int64_t nanoseconds) {
  if (gShadingPasses != ShadingPasses::kByTiming) return;
  RecordPathTime(gPassTimers[DrawnMode(scene.view.renderMode)], twoPasses, nanoseconds);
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
