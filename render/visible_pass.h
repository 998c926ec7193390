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

// Whether the frame draws its bands in two passes: in a mode whose pixels
// cost enough, when the scene's faces lie deep enough and are big enough
// for the first pass to save more than it costs, by the last measure of
// the scene (MeasureSceneDepth). Asked once a frame, before any band.
bool ShadesVisibleOnce(const Scene& scene);

// After a frame, every kFramesPerMeasure frames (and after the first): the
// pixels the faces cover, against those written, for the frames to come.
// Only the speed depends on it, so it samples, and a frame of another scene
// may start from this one's measure.
constexpr int kFramesPerMeasure = 16;
void MeasureSceneDepth(const Scene& scene);

// For tests and benchmarks: every frame from now on in one pass or two, or
// (the default) as ShadesVisibleOnce chooses. Every choice draws the same bits.
enum class ShadingPasses : uint8_t { kByMode, kOne, kTwo };
void ChooseShadingPasses(ShadingPasses passes);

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
