#include "render/frame.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "render/bump_spot_stripe_triangle.h"
#include "render/bump_spot_triangle.h"
#include "render/draw_face.h"
#include "render/flat_triangle.h"
#include "render/frame_timeline.h"
#include "render/gouraud_triangle.h"
#include "render/modulated_triangle.h"
#include "render/simd.h"
#include "render/spot_stripe_triangle.h"
#include "render/textured_triangle.h"
#include "render/visible_pass.h"
#include "base/numeric.h"
#include "base/worker_pool.h"

namespace {

// Products of two floats are exact in extended precision; each sum is
// rounded once, to the stored float. A difference is the sum with the
// second factor negated, which is exact.
inline Vector3 RotateAboutX(const Vector3& p, float c, float s) {
  return {p.x, StoreSumOfProducts(p.y, c, p.z, s), StoreSumOfProducts(p.z, c, -p.y, s)};
}

inline Vector3 RotateAboutY(const Vector3& p, float c, float s) {
  return {StoreSumOfProducts(p.x, c, -p.z, s), p.y, StoreSumOfProducts(p.x, s, p.z, c)};
}

// X first, then Y on the stored result of the X turn.
void RotateAll(const Vector3* in, Vector3* out, uint32_t count, float c, float s) {
  for (uint32_t i = 0; i < count; ++i) {
    if (i + kWriteAhead < count) PrefetchToWrite(out + i + kWriteAhead);
    out[i] = RotateAboutY(RotateAboutX(in[i], c, s), c, s);
  }
}

// More bands than workers, so that a band that takes longer than its
// measure said does not hold the others up; few, since each face is set up
// again in every band it reaches. The bands are handed out top first and
// get smaller down the screen, in kBandTiers tiers of one band per worker
// with kTierShares of the work, so the last ones taken end close together.
constexpr int kBandTiers = 3;
constexpr int kBandsPerWorker = kBandTiers;
constexpr int64_t kTierShares[kBandTiers] = {5, 3, 2};
constexpr int64_t kTierShareSum = 10;
constexpr int kMostBands = kMaxThreads * kBandsPerWorker;
static_assert(kMostBands <= kScreenHeight);

// A piece of either kind takes a few microseconds at least: the knot's 1,573
// vertices and 2,880 faces make a dozen or more pieces each, so on every
// core the steps before the bands wait on little. A big model makes fewer,
// bigger pieces than that, about kPiecesPerWorker for each worker: each
// piece is claimed on a counter that every core shares, and a million
// faces made tens of thousands of pieces.
constexpr uint32_t kVertexPiece = 128;
constexpr uint32_t kRunsPerPiece = 2;
constexpr uint32_t kPiecesPerWorker = 16;
constexpr int kMostPieces = kMaxThreads * static_cast<int>(kPiecesPerWorker);

// A frame's drawing work per row, by which the next frame's screen is cut
// into bands: each worker adds up that of the faces it measured, as
// differences from the row above, and the sum is kept. Render's own, made
// once with the program and kept from frame to frame; frames are drawn one
// at a time. Only the speed depends on it, so a frame of another scene may
// start from this one's measure.
struct alignas(64) RowWorkChanges {
  int64_t change[kScreenHeight + 1];
};
struct RowWork {
  RowWorkChanges byWorker[kMaxThreads];
  int64_t lastFrame[kScreenHeight];
};
RowWork rowWork;

// A face piece done (1), and the rows its runs reach, read with it.
struct FacePieceDone {
  std::atomic<int> done;
  ScreenRows rows;
};

// What the workers of one frame share. The work is handed out in pieces,
// claimed in turn from one counter: the vertices' pieces, then the faces',
// then the bands of the screen. A piece waits only for the earlier pieces
// it reads: each run of a face piece for those of its faces' vertices, a
// band for each face piece as it comes to its runs. A worker that comes late finds the
// pieces taken, so the frame waits for no one who has nothing to do, and no
// step waits for all of another.
struct FrameWork {
  Scene* scene;
  float cosine, sine;
  int vertexPieces, facePieces;
  uint32_t verticesPerPiece, runsPerPiece;
  // The screen's rows cut into bandCount bands, band b from row
  // bandStart[b], each cleared and drawn by one worker.
  int bandCount;
  int16_t bandStart[kMostBands + 1];
  bool twoPasses;  // one choice for all its bands (render/visible_pass.h)
  // What the workers write, each on lines of its own, apart from what they
  // only read: a claim or a piece done takes the line from every other core.
  alignas(64) bool measuredWork[kMaxThreads];  // by worker: its rowWork holds its face pieces' work
  alignas(64) std::atomic<int> nextPiece{0};
  alignas(64) std::atomic<int> verticesDone{0};          // vertex pieces done
  alignas(64) std::atomic<int> vertexDone[kMostPieces];  // 1 once that piece is done
  alignas(64) FacePieceDone facePieceDone[kMostPieces];
};

uint32_t ItemsPerPiece(uint32_t items, uint32_t smallest, int threadCount) {
  const uint32_t pieces = static_cast<uint32_t>(threadCount) * kPiecesPerWorker;
  return std::max(smallest, (items + pieces - 1) / pieces);
}

int PieceCount(uint32_t items, uint32_t perPiece) { return static_cast<int>((items + perPiece - 1) / perPiece); }

VertexInputTable VertexInputsOf(const MeshStore& mesh) { return {mesh.vertexMapCoords, mesh.vertexShades}; }

// Rotation, projection and shading inputs of one piece of the vertices.
void TransformVertices(const FrameWork& frame, int piece) {
  const Scene& scene = *frame.scene;
  MeshStore& mesh = frame.scene->mesh;
  const uint32_t first = static_cast<uint32_t>(piece) * frame.verticesPerPiece;
  const uint32_t end = std::min(mesh.vertexCount, first + frame.verticesPerPiece);
  const uint32_t head = std::min(end - first, kWriteAhead);
  PrefetchLinesToWrite(mesh.rotatedVertices + first, head * sizeof(Vector3));
  PrefetchLinesToWrite(mesh.rotatedNormals + first, head * sizeof(Vector3));
  PrefetchLinesToWrite(mesh.projectedVertices + first, head * sizeof(ScreenVertex));
  RotateAll(mesh.vertices + first, mesh.rotatedVertices + first, end - first, frame.cosine, frame.sine);
  RotateAll(mesh.vertexNormals + first, mesh.rotatedNormals + first, end - first, frame.cosine, frame.sine);
  // A corner's projection depends on its vertex alone: each vertex is
  // projected once and shared by the faces that use it.
  for (uint32_t i = first; i < end; ++i) {
    if (i + kWriteAhead < end) PrefetchToWrite(mesh.projectedVertices + i + kWriteAhead);
    mesh.projectedVertices[i] = ProjectVertex(mesh.rotatedVertices[i], scene.view);
  }
  DeriveVertexInputs(scene, VertexInputsOf(mesh), first, end);
}

// A corner of which the vertex index lies past the mesh's: that vertex is
// projected afresh. Out of line, since few faces come here; by value, so
// that the common corners stay in registers.
[[gnu::noinline]] ScreenVertex ProjectOutsideCorner(const MeshStore& mesh, const ViewSettings& view, uint32_t index) {
  return ProjectVertex(mesh.rotatedVertices[index], view);
}

// A face's corner, read inline from the frame's projections: this runs for
// every corner in the face pass and in every band.
inline ScreenVertex CornerOf(const MeshStore& mesh, const ViewSettings& view, uint32_t index) {
  return index < mesh.vertexCount ? mesh.projectedVertices[index] : ProjectOutsideCorner(mesh, view, index);
}

// The corners of a face of which a vertex index lies past the mesh's. Out
// of line, as few faces come here.
[[gnu::noinline]] void ProjectCorners(const MeshStore& mesh, const ViewSettings& view, const uint32_t index[3],
                                      ScreenVertex corner[3]) {
  for (int i = 0; i < 3; ++i) corner[i] = CornerOf(mesh, view, index[i]);
}

// One test for the three corners, as nearly every face passes it.
inline void FaceCorners(const MeshStore& mesh, const ViewSettings& view, const uint32_t index[3],
                        ScreenVertex corner[3]) {
  const uint32_t count = mesh.vertexCount;
  if (index[0] >= count || index[1] >= count || index[2] >= count) return ProjectCorners(mesh, view, index, corner);
  for (int i = 0; i < 3; ++i) corner[i] = mesh.projectedVertices[index[i]];
}

// Whether a face's walk (rows min y .. max y - 1) or a run's reaches a row of the band.
bool ReachesBand(ScreenRows rows, RowBand band) { return rows.end > band.first && rows.first < band.end; }

inline int16_t ClipToScreen(int16_t y) { return std::clamp<int16_t>(y, 0, kScreenHeight); }

// By std::min and std::max, which compile to conditional moves: which corner
// is highest is a coin toss, which branches mispredict.
inline ScreenRows RowsOf(const ScreenVertex corner[3]) {
  const int16_t a = corner[0].y, b = corner[1].y, c = corner[2].y;
  return {ClipToScreen(std::min(std::min(a, b), c)), ClipToScreen(std::max(std::max(a, b), c))};
}

// A measure of a face's drawing work, for cutting the screen into bands:
// its pixels (at most its rows' whole width), a few pixels' worth for each
// row's span setup and some for the face's own. Counting rows alone left
// bands of unequal work; without the face's own, so did a model of many
// faces smaller than a pixel, whose work is all setup.
constexpr uint32_t kRowWork = 8;
constexpr uint32_t kFaceSetupWork = 24;
inline uint32_t FaceWork(const ScreenVertex corner[3], ScreenRows rows) {
  const int64_t rowCount = std::max(rows.end - rows.first, 0);
  const int64_t ax = corner[1].x - corner[0].x, ay = corner[1].y - corner[0].y;
  const int64_t bx = corner[2].x - corner[0].x, by = corner[2].y - corner[0].y;
  const int64_t doubledArea = std::abs(ax * by - ay * bx);
  return static_cast<uint32_t>(kFaceSetupWork + kRowWork * rowCount +
                               std::min(doubledArea / 2, rowCount * kScreenWidth));
}

uint32_t RunCount(const MeshStore& mesh) { return (mesh.faceCount + kFaceRun - 1) / kFaceRun; }

// Past this many vertex pieces, a run's faces wait for all of them: the
// faces of a model's runs mostly name vertices close together.
constexpr int kMostAwaitedPieces = 8;

// Waits until the vertices that a run's faces name (`lowest` to `highest`)
// are done; an index past the mesh's is projected afresh, from nothing the
// frame writes, and is not waited for.
void AwaitVertices(const FrameWork& frame, uint32_t lowest, uint32_t highest) {
  if (lowest > highest) return;
  const uint64_t waitBegun = ReadTimelineClock();
  const int firstPiece = static_cast<int>(lowest / frame.verticesPerPiece);
  const int lastPiece = static_cast<int>(highest / frame.verticesPerPiece);
  if (lastPiece - firstPiece >= kMostAwaitedPieces) {
    AwaitCount(frame.verticesDone, frame.vertexPieces);
  } else {
    for (int p = firstPiece; p <= lastPiece; ++p) AwaitCount(frame.vertexDone[p], 1);
  }
  AddStepTime(kVertexWaitStep, waitBegun);
}

// The rows of each face and run of one piece of the runs, and the runs'
// work added to the worker's work per row: a run's work is spread evenly
// over its rows, in 1/256 of FaceWork's unit. Until every vertex piece is
// done, each run waits only for those its faces name, so the pass starts on
// the first run that can; after, a run looks no more at which. Clipping to
// the screen changes no answer of ReachesBand for a band on the screen.
constexpr uint32_t kRowsPerLine = 64 / sizeof(ScreenRows);
void FindFaceRows(FrameWork& frame, int piece, int worker) {
  Scene& scene = *frame.scene;
  MeshStore& mesh = scene.mesh;
  const uint32_t firstRun = static_cast<uint32_t>(piece) * frame.runsPerPiece;
  const uint32_t endRun = std::min(RunCount(mesh), firstRun + frame.runsPerPiece);
  int64_t* const change = rowWork.byWorker[worker].change;
  if (!frame.measuredWork[worker]) {
    std::fill_n(change, kScreenHeight + 1, int64_t{0});
    frame.measuredWork[worker] = true;
  }
  ScreenRows pieceRows{kScreenHeight, 0};
  for (uint32_t run = firstRun; run < endRun; ++run) {
    const uint32_t first = run * kFaceRun, end = std::min(mesh.faceCount, first + kFaceRun);
    // The rows of the faces a few runs on, asked for ahead (PrefetchToWrite).
    const uint32_t ahead = first + kWriteAhead;
    for (uint32_t f = ahead; f < std::min(mesh.faceCount, ahead + kFaceRun); f += kRowsPerLine)
      PrefetchToWrite(mesh.faceRows + f);
    if (frame.verticesDone.load(std::memory_order_acquire) < frame.vertexPieces) {
      uint32_t lowest = UINT32_MAX, highest = 0;
      for (uint32_t f = first; f < end; ++f) {
        const Face& face = mesh.faces[f];
        for (const uint32_t v : {face.a, face.b, face.c}) {
          if (v >= mesh.vertexCount) continue;
          lowest = std::min(lowest, v);
          highest = std::max(highest, v);
        }
      }
      AwaitVertices(frame, lowest, highest);
    }
    ScreenRows runRows{kScreenHeight, 0};
    uint32_t work = 0;
    for (uint32_t f = first; f < end; ++f) {
      const Face& face = mesh.faces[f];
      const ScreenVertex corner[3] = {CornerOf(mesh, scene.view, face.a), CornerOf(mesh, scene.view, face.b),
                                      CornerOf(mesh, scene.view, face.c)};
      const ScreenRows rows = RowsOf(corner);
      mesh.faceRows[f] = rows;
      work += FaceWork(corner, rows);
      runRows.first = std::min(runRows.first, rows.first);
      runRows.end = std::max(runRows.end, rows.end);
    }
    mesh.runRows[run] = runRows;
    pieceRows.first = std::min(pieceRows.first, runRows.first);
    pieceRows.end = std::max(pieceRows.end, runRows.end);
    if (runRows.end > runRows.first) {
      const int64_t perRow = int64_t{work} * 256 / (runRows.end - runRows.first);
      change[runRows.first] += perRow;
      change[runRows.end] -= perRow;
    }
  }
  frame.facePieceDone[piece].rows = pieceRows;
}

// Cuts the screen's rows into bands of about equal work, by the work per
// row the last frame's faces measured (the turn moves them little from one
// frame to the next), and a share of each row for its clearing. Only the
// speed depends on the cut; the first frame's is even.
constexpr int64_t kRowClearWork = 32 * 256;
void LayOutBands(FrameWork& frame, int threadCount) {
  const int bandCount = threadCount == 1 ? 1 : threadCount * kBandsPerWorker;
  frame.bandCount = bandCount;
  frame.bandStart[0] = 0;
  frame.bandStart[bandCount] = kScreenHeight;
  if (bandCount == 1) return;
  const int64_t* const measured = rowWork.lastFrame;
  int64_t total = 0;
  for (int row = 0; row < kScreenHeight; ++row) total += measured[row] + kRowClearWork;
  // Band b ends where the work before it reaches the shares of bands 0..b.
  int64_t done = 0, sharesUpTo = kTierShares[0];
  int band = 1;
  for (int row = 0; row < kScreenHeight && band < bandCount; ++row) {
    done += measured[row] + kRowClearWork;
    // The band ends after this row once it holds its share, leaving a row for each band after it.
    while (
        band < bandCount &&
        (done * kTierShareSum * threadCount >= total * sharesUpTo || kScreenHeight - (row + 1) <= bandCount - band) &&
        row + 1 > frame.bandStart[band - 1]) {
      frame.bandStart[band] = static_cast<int16_t>(row + 1);
      sharesUpTo += kTierShares[band / threadCount];
      ++band;
    }
  }
}

// The work per row that this frame's face pieces measured, for the next cut.
// Run by the first worker to find no piece left, while the others draw their
// last bands, rather than by the caller after them.
void KeepRowWork(const FrameWork& frame, int threadCount) {
  for (int p = 0; p < frame.facePieces; ++p) AwaitCount(frame.facePieceDone[p].done, 1);
  int64_t perRow = 0;
  for (int row = 0; row < kScreenHeight; ++row) {
    for (int w = 0; w < threadCount; ++w)
      if (frame.measuredWork[w]) perRow += rowWork.byWorker[w].change[row];
    rowWork.lastFrame[row] = perRow;
  }
}

RowBand BandOf(const FrameWork& frame, int band) { return {frame.bandStart[band], frame.bandStart[band + 1]}; }

// Whole rows hold whole groups of four. (Left to the compiler, this fill
// is stored a cell at a time; the colour's zeros go to memset.)
static_assert(kScreenWidth % 4 == 0);
void ResetDepthCells(int32_t* cells, int count) {
  const simd::I32x4 reset = simd::Splat(kDepthReset);
  for (int k = 0; k < count; k += 4) simd::Store(cells + k, reset);
}

void ClearRows(Scene& scene, int first, int end) {
  if (end <= first) return;
  const int firstPixel = first * kScreenWidth, pixels = (end - first) * kScreenWidth;
  std::fill_n(scene.colorBuffer.pixels + firstPixel, pixels, 0u);
  ResetDepthCells(scene.depthBuffer.cells + firstPixel, pixels);
}

// Up to kFaceRun faces of a run that reach a band, in list order: their
// vertex indices, projected corners and numbers in the list.
struct FacesInBand {
  uint32_t index[kFaceRun][3];
  ScreenVertex corner[kFaceRun][3];
  uint32_t number[kFaceRun];
};

// Gathers the faces of run `run` that reach the band and gives their count.
// Where the face pass measured no rows (one thread), a face's rows are
// found here. With marks, only the marked faces (render/visible_pass.h).
int GatherFacesInBand(const FrameWork& frame, RowBand band, uint32_t run, uint64_t* marks, FacesInBand& faces) {
  const Scene& scene = *frame.scene;
  const MeshStore& mesh = scene.mesh;
  const bool measured = frame.facePieces > 0;
  if (measured && !ReachesBand(mesh.runRows[run], band)) return 0;
  const uint32_t first = run * kFaceRun, end = std::min(mesh.faceCount, first + kFaceRun);
  int count = 0;
  for (uint32_t f = first; f < end; ++f) {
    if (measured && !ReachesBand(mesh.faceRows[f], band)) continue;
    if (marks != nullptr && !TakeFaceMark(marks, f)) continue;
    const Face& face = mesh.faces[f];
    uint32_t* const vertices = faces.index[count];
    vertices[0] = face.a;
    vertices[1] = face.b;
    vertices[2] = face.c;
    FaceCorners(mesh, scene.view, vertices, faces.corner[count]);
    if (!measured && !ReachesBand(RowsOf(faces.corner[count]), band)) continue;
    faces.number[count++] = f;
  }
  return count;
}

// Calls drawRun(run) for every run of the band's face pieces, in order, each
// piece once it is done.
template <class DrawRun>
void ForEachRunOfBand(FrameWork& frame, RowBand band, DrawRun&& drawRun) {
  const uint32_t runCount = RunCount(frame.scene->mesh);
  // One thread's single band has no face pieces: all runs are one piece.
  const bool measured = frame.facePieces > 0;
  const int pieceCount = measured ? frame.facePieces : 1;
  const uint32_t runsPerPiece = measured ? frame.runsPerPiece : runCount;
  for (int piece = 0; piece < pieceCount; ++piece) {
    if (measured) {
      const uint64_t waitBegun = ReadTimelineClock();
      AwaitCount(frame.facePieceDone[piece].done, 1);
      AddStepTime(kFaceWaitStep, waitBegun);
      if (!ReachesBand(frame.facePieceDone[piece].rows, band)) continue;
    }
    const uint32_t firstRun = static_cast<uint32_t>(piece) * runsPerPiece;
    const uint32_t endRun = std::min(runCount, firstRun + runsPerPiece);
    for (uint32_t run = firstRun; run < endRun; ++run) drawRun(run);
  }
}

// Clears a band of both buffers and draws every face's rows in it by mode
// kMode's filler, faces in list order: a pixel's depth test sees the same
// sequence as in a whole frame. A face piece's runs are read once it is
// done, and passed over whole where none reaches the band. Faces in runs:
// the light-map reads of a run's faces first, then those faces are drawn,
// so the reads wait on memory together, not one by one.
template <int kMode>
void DrawBand(FrameWork& frame, RowBand band, int worker) {
  constexpr ModeReads kReads = kModeReads[kMode];
  Scene& scene = *frame.scene;
  ColorBuffer& color = scene.colorBuffer;
  DepthBuffer& depth = scene.depthBuffer;
  const uint64_t clearBegun = ReadTimelineClock();
  ClearRows(scene, band.first, band.end);
  AddStepTime(kClearStep, clearBegun);
  const VertexInputTable table = VertexInputsOf(scene.mesh);
  FacesInBand faces;
  // In two passes (render/visible_pass.h) the depths come first, and then
  // only the faces they mark are drawn.
  uint64_t* marks = nullptr;
  if (frame.twoPasses) {
    marks = FaceMarksOf(scene.mesh, worker);
    ForEachRunOfBand(frame, band, [&](uint32_t run) {
      const uint64_t gatherBegun = ReadTimelineClock();
      const int count = GatherFacesInBand(frame, band, run, nullptr, faces);
      AddStepTime(kGatherStep, gatherBegun);
      DrawDepthsInBand(scene, table, {faces.index, faces.corner, faces.number, count, band});
    });
    MarkNearestFaces(scene, band, marks);
  }
  ForEachRunOfBand(frame, band, [&](uint32_t run) {
    const uint64_t gatherBegun = ReadTimelineClock();
    const int count = GatherFacesInBand(frame, band, run, marks, faces);
    uint32_t faceColor[kFaceRun];
    if constexpr (kReads.normals == NormalRead::kFaceColor) GatherFaceColors(scene, faces.index, count, faceColor);
    AddStepTime(kGatherStep, gatherBegun);
    for (int k = 0; k < count; ++k) {
      const uint32_t* const index = faces.index[k];
      const ScreenVertex* const v = faces.corner[k];
      CornerInputs in;
      if constexpr (NeedsMapCoords(kReads.normals)) GatherCornerInputs(scene, kReads.normals, table, index, in);
      TexCoord tex[3];
      if constexpr (kReads.texCoords)
        for (int i = 0; i < 3; ++i) tex[i] = scene.mesh.texCoords[index[i]];
      if constexpr (kMode == 0) {
        DrawFlatTriangle(v, faceColor[k], color, depth, band);
      } else if constexpr (kMode == 1) {
        DrawGouraudTriangle(v, in.shade, color, depth, band);
      } else if constexpr (kMode == 2) {
        // The textured filler takes (column, row) pairs: here the normals' map positions.
        const TexCoord map[3] = {
            {in.map[0].mx, in.map[0].my}, {in.map[1].mx, in.map[1].my}, {in.map[2].mx, in.map[2].my}};
        DrawTexturedTriangle(v, map, scene.spotLightMap, color, depth, band);
      } else if constexpr (kMode == 3) {
        DrawBumpSpotTriangle(v, tex, in.map, scene.noiseTexture, scene.spotLightMap, color, depth, band);
      } else if constexpr (kMode == 4) {
        DrawTexturedTriangle(v, tex, scene.stripeTexture, color, depth, band);
      } else if constexpr (kMode == 5) {
        DrawModulatedTriangle(v, tex, in.shade, scene.stripeTexture, color, depth, band);
      } else if constexpr (kMode == 6) {
        DrawSpotStripeTriangle(v, tex, in.map, scene.spotLightMap, scene.stripeTexture, color, depth, band);
      } else {
        // Mode 7 reads the noise and the stripes through the same TexCoord.
        DrawBumpSpotStripeTriangle(v, tex, in.map, scene.noiseTexture, scene.spotLightMap, scene.stripeTexture, color,
                                   depth, band);
      }
    }
  });
}

// What every worker runs for a frame drawn in mode kMode: it claims pieces
// until none is left.
template <int kMode>
void DrawFramePieces(void* context, int worker, int threadCount) {
  FrameWork& frame = *static_cast<FrameWork*>(context);
  StampTaskStart(worker);
  for (;;) {
    int piece = frame.nextPiece.fetch_add(1, std::memory_order_relaxed);
    const uint64_t pieceBegun = ReadTimelineClock();
    StampPieceBegun();
    if (piece < frame.vertexPieces) {
      TransformVertices(frame, piece);
      frame.vertexDone[piece].store(1, std::memory_order_release);
      frame.verticesDone.fetch_add(1, std::memory_order_release);
      AddStepTime(kVertexStep, pieceBegun);
      continue;
    }
    piece -= frame.vertexPieces;
    if (piece < frame.facePieces) {
      FindFaceRows(frame, piece, worker);
      frame.facePieceDone[piece].done.store(1, std::memory_order_release);
      AddStepTime(kFaceStep, pieceBegun);
      continue;
    }
    piece -= frame.facePieces;
    if (piece >= frame.bandCount) {
      if (piece == frame.bandCount && frame.facePieces > 0) KeepRowWork(frame, threadCount);
      break;
    }
    DrawBand<kMode>(frame, BandOf(frame, piece), worker);
    AddStepTime(kBandStep, pieceBegun);
  }
  StampTaskEnd();
}

// The mode is chosen once a frame: each mode's workers call its filler directly.
constexpr WorkerTask kFramePieceTasks[8] = {DrawFramePieces<0>, DrawFramePieces<1>, DrawFramePieces<2>,
                                            DrawFramePieces<3>, DrawFramePieces<4>, DrawFramePieces<5>,
                                            DrawFramePieces<6>, DrawFramePieces<7>};

}  // namespace

void RenderFrame(Scene& scene) {
  // The angle comes from the counter, not from a running sum, so a turn
  // repeats exactly every 256 frames.
  const uint64_t begun = ReadTimelineClock();
  const auto started = std::chrono::steady_clock::now();
  const Extended angle = static_cast<Extended>(scene.frameCounter) * scene.view.angleStep;
  FrameWork frame;
  frame.scene = &scene;
  frame.cosine = StoreFloat(Cosine(angle));
  frame.sine = StoreFloat(Sine(angle));
  WorkerPool* const pool = scene.workers;
  const int threadCount = pool == nullptr ? 1 : pool->threadCount;
  const MeshStore& mesh = scene.mesh;
  frame.verticesPerPiece = ItemsPerPiece(mesh.vertexCount, kVertexPiece, threadCount);
  frame.runsPerPiece = ItemsPerPiece(RunCount(mesh), kRunsPerPiece, threadCount);
  frame.vertexPieces = PieceCount(mesh.vertexCount, frame.verticesPerPiece);
  // One thread draws one band of every row: there each face's rows are
  // found as it is drawn, with no pass of their own.
  frame.facePieces = threadCount == 1 ? 0 : PieceCount(RunCount(mesh), frame.runsPerPiece);
  for (int p = 0; p < frame.vertexPieces; ++p) frame.vertexDone[p].store(0, std::memory_order_relaxed);
  for (int p = 0; p < frame.facePieces; ++p) frame.facePieceDone[p].done.store(0, std::memory_order_relaxed);
  std::fill_n(frame.measuredWork, threadCount, false);
  LayOutBands(frame, threadCount);
  frame.twoPasses = ShadesVisibleOnce(scene);
  const WorkerTask drawPieces = kFramePieceTasks[DrawnMode(scene.view.renderMode)];
  StampFramePosted(threadCount, begun);
  if (pool == nullptr) {
    drawPieces(&frame, 0, 1);
  } else {
    RunOnJoiningWorkers(*pool, drawPieces, &frame);
  }
  const auto drawn = std::chrono::steady_clock::now() - started;
  NoteShadingTime(scene, frame.twoPasses, std::chrono::duration_cast<std::chrono::nanoseconds>(drawn).count());
  StampFrameDone();
}
