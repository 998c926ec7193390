#include "render/frame.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "render/draw_face.h"
#include "scene/numeric.h"
#include "scene/worker_pool.h"

namespace {

// Products of two floats are exact in extended precision; each sum is
// rounded once, to the stored float.
inline Vector3 RotateAboutX(const Vector3& p, float c, float s) {
  const Extended y = p.y, z = p.z;
  return {p.x, StoreFloat(y * c + z * s), StoreFloat(z * c - y * s)};
}

inline Vector3 RotateAboutY(const Vector3& p, float c, float s) {
  const Extended x = p.x, z = p.z;
  return {StoreFloat(x * c - z * s), p.y, StoreFloat(x * s + z * c)};
}

// X first, then Y on the stored result of the X turn.
void RotateAll(const Vector3* in, Vector3* out, uint32_t count, float c, float s) {
  for (uint32_t i = 0; i < count; ++i) out[i] = RotateAboutY(RotateAboutX(in[i], c, s), c, s);
}

// value x scale + offset is exact in extended precision (a float product
// has 48 significant bits) and rounded once; outside 16 bits it is -32768.
inline int16_t ProjectAxis(float value, float scale, int16_t offset) {
  return RoundToInt16(static_cast<Extended>(value) * scale + offset);
}

}  // namespace

ScreenVertex ProjectVertex(const Vector3& p, const ViewSettings& view) {
  return {ProjectAxis(p.x, view.scale, view.centerX), ProjectAxis(p.y, view.scale, view.centerY),
          ProjectAxis(p.z, view.scale, view.depthOffset)};
}

namespace {

// What the workers of one frame share: the scene, the turn, and the
// hand-out of row bands.
struct FrameWork {
  Scene* scene;
  float cosine, sine;
  int bandCount;
  std::atomic<int> nextBand;
};

// More bands than workers, so that one crowded band does not hold the others up.
constexpr int kBandsPerWorker = 1;

RowBand BandOf(int band, int bandCount) {
  const WorkRange rows = ShareOf(kScreenHeight, band, bandCount);
  return {rows.first, rows.end};
}

VertexInputTable VertexInputsOf(const MeshStore& mesh) { return {mesh.vertexMapCoords, mesh.vertexShades}; }

// Rotation, projection and shading inputs of one share of the vertices.
void TransformVertices(void* context, int worker, int threadCount) {
  const FrameWork& frame = *static_cast<const FrameWork*>(context);
  const Scene& scene = *frame.scene;
  MeshStore& mesh = frame.scene->mesh;
  const WorkRange share = ShareOf(static_cast<int>(mesh.vertexCount), worker, threadCount);
  const uint32_t first = static_cast<uint32_t>(share.first), end = static_cast<uint32_t>(share.end);
  RotateAll(mesh.vertices + first, mesh.rotatedVertices + first, end - first, frame.cosine, frame.sine);
  RotateAll(mesh.vertexNormals + first, mesh.rotatedNormals + first, end - first, frame.cosine, frame.sine);
  // A corner's projection depends on its vertex alone: each vertex is
  // projected once and shared by the faces that use it.
  for (uint32_t i = first; i < end; ++i) mesh.projectedVertices[i] = ProjectVertex(mesh.rotatedVertices[i], scene.view);
  DeriveVertexInputs(scene, VertexInputsOf(mesh), first, end);
}

// The corners of a face; a vertex index past the mesh's is projected afresh.
void FaceCorners(const MeshStore& mesh, const ViewSettings& view, const uint32_t index[3], ScreenVertex corner[3]) {
  for (int i = 0; i < 3; ++i)
    corner[i] = index[i] < mesh.vertexCount ? mesh.projectedVertices[index[i]]
                                            : ProjectVertex(mesh.rotatedVertices[index[i]], view);
}

// Whether a face's walk reaches a row of the band (it covers rows min y .. max y - 1).
bool ReachesBand(const ScreenVertex corner[3], RowBand band) {
  const int top = std::min({corner[0].y, corner[1].y, corner[2].y});
  const int bottom = std::max({corner[0].y, corner[1].y, corner[2].y});
  return bottom > band.first && top < band.end;
}

// Clears a band of both buffers and draws every face's rows in it, faces in
// list order: a pixel's depth test sees the same sequence as in a whole frame.
void DrawBand(const FrameWork& frame, RowBand band) {
  Scene& scene = *frame.scene;
  const MeshStore& mesh = scene.mesh;
  const int firstPixel = band.first * kScreenWidth, pixels = (band.end - band.first) * kScreenWidth;
  std::fill_n(scene.colorBuffer.pixels + firstPixel, pixels, 0u);
  std::fill_n(scene.depthBuffer.cells + firstPixel, pixels, kDepthReset);

  // Faces in runs: the light-map reads of a run's faces in the band first,
  // then those faces are drawn, so the reads wait on memory together, not
  // one by one.
  const VertexInputTable vertexInputs = VertexInputsOf(mesh);
  constexpr uint32_t kRun = 32;
  for (uint32_t first = 0; first < mesh.faceCount; first += kRun) {
    const uint32_t count = mesh.faceCount - first < kRun ? mesh.faceCount - first : kRun;
    Face faces[kRun];
    ScreenVertex corners[kRun][3];
    int reaching = 0;
    for (uint32_t k = 0; k < count; ++k) {
      const Face& face = mesh.faces[first + k];
      const uint32_t index[3] = {face.a, face.b, face.c};
      FaceCorners(mesh, scene.view, index, corners[reaching]);
      if (!ReachesBand(corners[reaching], band)) continue;
      faces[reaching++] = face;
    }
    NormalInputs inputs[kRun];
    GatherRunInputs(scene, vertexInputs, faces, reaching, inputs);
    for (int k = 0; k < reaching; ++k) {
      const uint32_t index[3] = {faces[k].a, faces[k].b, faces[k].c};
      DrawFaceWith(scene, index, corners[k], inputs[k], band);
    }
  }
}

void DrawBands(void* context, int /*worker*/, int /*threadCount*/) {
  FrameWork& frame = *static_cast<FrameWork*>(context);
  for (;;) {
    const int band = frame.nextBand.fetch_add(1, std::memory_order_relaxed);
    if (band >= frame.bandCount) return;
    DrawBand(frame, BandOf(band, frame.bandCount));
  }
}

}  // namespace

void RenderFrame(Scene& scene) {
  // The angle comes from the counter, not from a running sum, so a turn
  // repeats exactly every 256 frames.
  const Extended angle = static_cast<Extended>(scene.frameCounter) * scene.view.angleStep;
  FrameWork frame;
  frame.scene = &scene;
  frame.cosine = StoreFloat(Cosine(angle));
  frame.sine = StoreFloat(Sine(angle));
  WorkerPool* const pool = scene.workers;
  const int threadCount = pool == nullptr ? 1 : pool->threadCount;
  frame.bandCount = threadCount == 1 ? 1 : threadCount * kBandsPerWorker;
  frame.nextBand.store(0, std::memory_order_relaxed);
  if (pool == nullptr) {
    TransformVertices(&frame, 0, 1);
    DrawBands(&frame, 0, 1);
  } else {
    RunOnWorkers(*pool, TransformVertices, &frame);
    RunOnWorkers(*pool, DrawBands, &frame);
  }

  // What drawing face by face leaves behind: the last face's indices and depths.
  const MeshStore& mesh = scene.mesh;
  if (mesh.faceCount == 0) return;
  const Face& last = mesh.faces[mesh.faceCount - 1];
  CurrentFace& current = scene.currentFace;
  current.index[0] = last.a;
  current.index[1] = last.b;
  current.index[2] = last.c;
  ScreenVertex corner[3];
  FaceCorners(mesh, scene.view, current.index, corner);
  for (int i = 0; i < 3; ++i) current.depth[i] = corner[i].depth;
}
