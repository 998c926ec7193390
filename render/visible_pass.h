#pragma once
// Shading each visible pixel once. A band is drawn twice: first every face's
// depths alone, so each cell holds the nearest depth over the faces covering
// it; then each written cell is raised by one and the mode's fillers run as
// ever. The depth test is strict, so in the second pass only a face at the
// cell's nearest depth passes, the first of them in list order, and writes
// that depth back: every pixel is shaded once, by the face that would have
// won it, and both buffers end as one pass leaves them.
#include "render/draw_face.h"
#include "scene/state.h"

// Whether the frame draws its bands in two passes. Both draw the same bits,
// so the choice is by speed alone, and it is timed where the program runs
// (another processor, a web page's lanes or today's code each move it):
// per drawn mode, a few neighbouring frames of each path are timed when the
// model, its zoom or the thread count changes and again now and then, and
// the faster one draws the frames between. Asked once a frame, before any
// band; NoteShadingTime gives the frame's time after its last band.
bool ShadesVisibleOnce(const Scene& scene);
void NoteShadingTime(const Scene& scene, bool twoPasses, int64_t nanoseconds);

// For tests and benchmarks: every frame from now on in one pass or two, or
// (the default) as ShadesVisibleOnce chooses. Every choice draws the same bits.
enum class ShadingPasses : uint8_t { kByTiming, kOne, kTwo };
void ChooseShadingPasses(ShadingPasses passes);

// What a frame's time depends on besides the mode: a change times both
// paths anew.
struct PassTimingKey {
  uint32_t faces = 0;
  uint32_t vertices = 0;
  float scale = 0.0f;
  int threads = 0;
};

// Frames of each path timed, one and two alternated, before a choice; the
// least time of each counts (a frame held up by the machine is slower, never
// faster). Then the choice draws kFramesBetweenTimings frames, or until
// kFramesToSettle frames after the key changes, before both are timed again.
// A new record times from its first frame. The other path must be faster by 1/kSwitchMargin to
// take over, so noise does not flip the choice each time.
constexpr int kTimedFramesPerPath = 3;
constexpr int kFramesBetweenTimings = 128;
constexpr int kFramesToSettle = 8;  // after a change of key, at most
constexpr int64_t kSwitchMargin = 32;

// One drawn mode's record: no allocation, the caller's alone.
struct PassTimer {
  PassTimingKey key;
  int64_t leastNs[2] = {0, 0};  // of one pass, of two, over the frames timed
  int timedFrames = 0;          // of both paths since timing began; 2 * kTimedFramesPerPath: done
  int framesSinceTiming = 0;
  bool twoPasses = false;  // the choice between timings
};

// The frame's key, and the record of its drawn mode (for tests: a copy
// foretells the frame's path).
PassTimingKey PassTimingKeyOf(const Scene& scene);
const PassTimer& PassTimerOf(const Scene& scene);

// The path of the next frame under `key`.
bool PickNextPath(PassTimer& timer, const PassTimingKey& key);
// The time of the frame PickNextPath gave the path of.
void RecordPathTime(PassTimer& timer, bool twoPasses, int64_t nanoseconds);

// Up to kFaceRun faces of one run that reach a band, in list order.
struct DepthRun {
  const uint32_t (*index)[3];       // vertex indices
  const ScreenVertex (*corner)[3];  // projected corners
  const uint32_t* number;           // numbers in the face list
  int count;
  RowBand band;
};

// The first pass over one run: each face's depths, covering exactly the
// pixels and taking exactly the depths the mode's filler gives it, and
// skipping the faces it skips. Each pixel a face passes takes the face's
// number for a colour, until the second pass overwrites it.
void DrawDepthsInBand(Scene& scene, const VertexInputTable& table, const DepthRun& run);

// A worker's marks, one bit per face (clear between its bands).
inline uint64_t* FaceMarksOf(const MeshStore& mesh, int worker) {
  return mesh.faceMarks + static_cast<size_t>(worker) * FaceMarkWords(mesh.faceCapacity);
}

// Between the passes: every cell of the band's rows that a face wrote (all
// below kDepthReset, so none overflows) raised by one, and the face that
// holds it marked. A face with no mark wins no pixel: the second pass passes
// it over.
void MarkNearestFaces(Scene& scene, RowBand band, uint64_t* marks);

// Whether the face is marked; clears its mark, so that the marks are clear
// again once the second pass has looked at every face the first one drew.
inline bool TakeFaceMark(uint64_t* marks, uint32_t face) {
  uint64_t& word = marks[face / 64];
  const uint64_t bit = uint64_t{1} << (face % 64);
  const bool marked = (word & bit) != 0;
  word &= ~bit;
  return marked;
}
