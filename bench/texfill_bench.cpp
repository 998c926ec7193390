// Timings of the textured (modes 2, 4) and modulated (mode 5) fillers on the
// faces of real frames: whole faces (setup, walk and spans) and the span
// forms alone, replayed in drawing order. Figures are per frame, the median
// over 32 frames spread over one turn; buffer clears are not timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "captured_frames.h"
#include "render/draw_face.h"
#include "render/frame.h"
#include "render/modulated_span.h"
#include "render/modulated_triangle.h"
#include "render/simd.h"
#include "render/textured_span.h"
#include "render/textured_triangle.h"
#include "base/numeric.h"
#include "tests/filler_checks.h"
#include "tests/prepared_scene.h"
#include "base/frame_timer.h"

namespace {

// One face as the fillers take it, with the corners in the mesh's order. All three arrays are
// filled for each mode, though shade is read only for mode 5.
struct CapturedFace {
  ScreenVertex v[3];
  TexCoord coord[3];  // TexCoord (modes 4, 5) or MapCoord (mode 2)
  ShadeColor shade[3];
};
using CapturedFrame = std::vector<CapturedFace>;

// The filler inputs of 32 frames of one turn, as the dispatch derives them.
const std::vector<CapturedFrame>& CapturedFrames(int mode) {
  // One slot per render mode, so mode must be 0..7. An empty slot means not captured yet: the
  // first call for a mode renders the 32 frames and later calls return the stored ones. Callers
  // fetch them before their timed loop starts.
  static std::vector<CapturedFrame> frames[8];
  if (!frames[mode].empty()) return frames[mode];
  Scene& scene = PreparedScene();
  frames[mode] =
      CaptureFrames<CapturedFace>(scene, [&](CapturedFace& face, int i, const ScreenVertex& v, uint32_t vertex) {
        const Vector3& n = scene.mesh.rotatedNormals[vertex];
        face.v[i] = v;
        const MapCoord map = MapCoordOf(n, scene.view);
        // Mode 2 looks up the light map by the rotated normal, so its position is stored as u and
        // v. The textured filler can then take both kinds of coordinate through one layout.
        face.coord[i] = mode == 2 ? TexCoord{map.mx, map.my} : scene.mesh.texCoords[vertex];
        // Computed during the capture because the next RenderFrame overwrites the rotated normals.
        face.shade[i] = ShadeColorOf(n, scene.view, scene.sphereLightMap);
      });
  return frames[mode];
}

const Image32& ModeImage(int mode) { return mode == 2 ? PreparedScene().spotLightMap : PreparedScene().stripeTexture; }

void DrawCapturedFace(int mode, const CapturedFace& f, ColorBuffer& color, DepthBuffer& depth) {
  if (mode == 5)
    DrawModulatedTriangle(f.v, f.coord, f.shade, ModeImage(mode), color, depth);
  else
    DrawTexturedTriangle(f.v, f.coord, ModeImage(mode), color, depth);
}

// The two buffers side by side, as in the Scene: their relative placement
// decides which cache sets a pixel and its depth share.
struct Screen {
  struct Buffers {
    ColorBuffer color;
    DepthBuffer depth;
  };
  // Must stay the first member: members are initialised in declaration order, and the two pointers
  // below are taken from it.
  std::unique_ptr<Buffers> buffers = std::make_unique<Buffers>();
  ColorBuffer* color = &buffers->color;
  DepthBuffer* depth = &buffers->depth;
  // Without the depth reset, a frame would be tested against the depths of the one before and draw
  // different pixels.
  void Reset() {
    std::fill_n(color->pixels, kScreenPixels, 0u);
    std::fill_n(depth->cells, kScreenPixels, kDepthReset);
  }
};

// Runs draw(frame) on freshly cleared buffers, cycling through the frames,
// and reports the median time of one frame's draw.
template <class Draw>
void TimeFrames(benchmark::State& state, size_t frameCount, Screen& screen, Draw draw) {
  FrameTimes times;
  // Sized for the whole run. With 512 iterations over 32 frames, each frame is timed 16 times.
  ResetFrameTimes(times, static_cast<size_t>(state.max_iterations));
  size_t frame = 0;
  for (auto _ : state) {
    screen.Reset();
    // Only the draw goes into the median. The benchmark's own time column also includes the Reset
    // above, so median_ms is the figure to compare.
    TimeFrame(times, [&] { draw(frame); });
    benchmark::DoNotOptimize(screen.color->pixels[0]);
    frame = (frame + 1) % frameCount;
  }
  state.counters["median_ms"] = SortAndTakeMedian(times);
}

// Whole faces of modes 2, 4 and 5.
void BM_TextureFillerFaces(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  const auto& frames = CapturedFrames(mode);
  Screen screen;
  TimeFrames(state, frames.size(), screen, [&](size_t frame) {
    for (const CapturedFace& f : frames[frame]) DrawCapturedFace(mode, f, *screen.color, *screen.depth);
  });
}
BENCHMARK(BM_TextureFillerFaces)->Arg(2)->Arg(4)->Arg(5)->Iterations(32 * 16)->Unit(benchmark::kMicrosecond);

// The spans of each frame after steps 1 to 7, in drawing order.
template <int N, class Rule, class Guard>
std::vector<std::vector<SpanSetup<N>>> RecordSpans(int mode, Guard drawsFace) {
  std::vector<std::vector<SpanSetup<N>>> spans;
  for (const CapturedFrame& faces : CapturedFrames(mode)) {
    spans.emplace_back();
    for (const CapturedFace& f : faces) {
      if (!drawsFace(f)) continue;
      SetupVertex<N> corner[3];
      for (int i = 0; i < 3; ++i) {
        corner[i].y = f.v[i].y;
        corner[i].q[0] = f.v[i].x;
        if constexpr (N == kTexturedCount) {
          corner[i].q[kTexturedU] = f.coord[i].u;
          corner[i].q[kTexturedV] = f.coord[i].v;
          corner[i].q[kTexturedDepth] = f.v[i].depth;
        } else {
          corner[i].q[kModulatedDepth] = f.v[i].depth;
          corner[i].q[kModulatedBlue] = static_cast<int16_t>(f.shade[i].blue);
          corner[i].q[kModulatedGreen] = static_cast<int16_t>(f.shade[i].green);
          corner[i].q[kModulatedRed] = static_cast<int16_t>(f.shade[i].red);
          corner[i].q[kModulatedU] = f.coord[i].u;
          corner[i].q[kModulatedV] = f.coord[i].v;
        }
      }
      SortByRow(corner);
      if (IsTriviallyRejected(corner)) continue;
      WalkEdges<N, Rule>(corner, kAllRows, [&](int32_t row, const EdgeValues<N>& a, const EdgeValues<N>& b) {
        SpanSetup<N> s;
        if (SetupSpan<N, Rule>(row, a, b, s)) spans.back().push_back(s);
      });
    }
  }
  return spans;
}

// Tells whether a face is recorded for modes 2 and 4. One corner with u or v outside 0..kMapSize -
// 1 drops the whole face. So does having all three corners both right of and below the screen; a
// single corner with x < kScreenWidth or y < kScreenHeight is enough to keep it.
bool DrawsTexturedFace(const CapturedFace& f) {
  bool belowRight = true;
  for (int i = 0; i < 3; ++i) {
    if (f.coord[i].u < 0 || f.coord[i].u >= kMapSize || f.coord[i].v < 0 || f.coord[i].v >= kMapSize) return false;
    belowRight = belowRight && f.v[i].x >= kScreenWidth && f.v[i].y >= kScreenHeight;
  }
  return !belowRight;
}

template <int N>
void ReportSpanCounts(benchmark::State& state, const std::vector<std::vector<SpanSetup<N>>>& spans) {
  int64_t count = 0, pixels = 0;
  for (const auto& frame : spans)
    for (const auto& s : frame) {
      ++count;
      // count is the length after clipping, and each of those pixels is one depth test whether or
      // not it is then written.
      pixels += s.count;
    }
  // Averages over the captured frames, not over the iterations run, so they do not depend on how
  // often the frames are replayed.
  state.counters["spans_per_frame"] = static_cast<double>(count) / static_cast<double>(spans.size());
  state.counters["depth_tests_per_frame"] = static_cast<double>(pixels) / static_cast<double>(spans.size());
}

// The form of range `i`: 0 scalar, 1 SSE4.1, 2 AVX2.
simd::SpanForm FormOf(int64_t i) { return static_cast<simd::SpanForm>(i); }

// Span forms alone: range(0) the mode (2, 4), range(1) the form (0 scalar, 1 SSE4.1, 2 AVX2).
void BM_TexturedSpanForms(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  if (state.range(1) == 2 && !simd::HasAvx2()) {
    state.SkipWithError("no AVX2");
    return;
  }
  const simd::SpanForm form = FormOf(state.range(1));
  static const auto spans2 = RecordSpans<kTexturedCount, TexturedRule>(2, DrawsTexturedFace);
  static const auto spans4 = RecordSpans<kTexturedCount, TexturedRule>(4, DrawsTexturedFace);
  const auto& spans = mode == 2 ? spans2 : spans4;
  Screen screen;
  TimeFrames(state, spans.size(), screen, [&](size_t frame) {
    const TexturedRule rule{{}, ModeImage(mode)};
    for (const TexturedSpan& s : spans[frame]) filler_model::FillSpanAs(form, rule, s, *screen.color, *screen.depth);
  });
  ReportSpanCounts(state, spans);
}
BENCHMARK(BM_TexturedSpanForms)->ArgsProduct({{2, 4}, {0, 1, 2}})->Iterations(32 * 16)->Unit(benchmark::kMicrosecond);

void BM_ModulatedSpanForms(benchmark::State& state) {
  if (state.range(0) == 2 && !simd::HasAvx2()) {
    state.SkipWithError("no AVX2");
    return;
  }
  const simd::SpanForm form = FormOf(state.range(0));
  static const auto spans = RecordSpans<kModulatedCount, ModulatedRule>(5, [](const CapturedFace&) { return true; });
  Screen screen;
  TimeFrames(state, spans.size(), screen, [&](size_t frame) {
    const ModulatedRule rule{{}, ModeImage(5)};
    for (const ModulatedSpan& s : spans[frame]) filler_model::FillSpanAs(form, rule, s, *screen.color, *screen.depth);
  });
  ReportSpanCounts(state, spans);
}
BENCHMARK(BM_ModulatedSpanForms)->DenseRange(0, 2)->Iterations(32 * 16)->Unit(benchmark::kMicrosecond);

}  // namespace
