#include "render/draw_face.h"

#include "render/bump_spot_stripe_triangle.h"
#include "render/bump_spot_triangle.h"
#include "render/flat_triangle.h"
#include "render/gouraud_triangle.h"
#include "render/modulated_triangle.h"
#include "render/spot_stripe_triangle.h"
#include "render/textured_triangle.h"
#include "base/lane_intrinsics.h"
#include "base/numeric.h"

namespace {

// Factor and offset are both 255, not 256: a component of exactly +1 or -1
// then lands on column 510 or 0, inside the 512-wide map.
inline int16_t MapAxis(Extended component, const ViewSettings& view) {
  const Extended k = view.normalMapScale;
  return RoundToInt16(component * k + k);
}

// Unit normals give indices in 0..510 on both axes; anything else (wrapped
// rounding results, unnormalised data) is read modulo the map size so it
// still lands inside the map.
inline uint32_t LightMapIndex(int16_t column, int16_t row) {
  return static_cast<uint32_t>(row * kMapSize + column) & (kMapTexels - 1);
}
inline uint32_t LightMapTexel(const Image32& map, int16_t column, int16_t row) {
  return map.texels[LightMapIndex(column, row)];
}

inline ShadeColor ShadeColorOfTexel(uint32_t texel) {
  return {static_cast<uint16_t>(texel & 0xFF), static_cast<uint16_t>(texel >> 8 & 0xFF),
          static_cast<uint16_t>(texel >> 16 & 0xFF)};
}

// The light-map index of a face's mean normal; the mean stays in extended
// precision and z is never needed.
uint32_t FaceColorIndexOf(const Vector3& n0, const Vector3& n1, const Vector3& n2, const ViewSettings& view) {
  const Extended corners = view.cornerCount;
  const Extended meanX = ((static_cast<Extended>(n0.x) + n1.x) + n2.x) / corners;
  const Extended meanY = ((static_cast<Extended>(n0.y) + n1.y) + n2.y) / corners;
  return LightMapIndex(MapAxis(meanX, view), MapAxis(meanY, view));
}

}  // namespace

MapCoord MapCoordOf(const Vector3& normal, const ViewSettings& view) {
  return {MapAxis(normal.x, view), MapAxis(normal.y, view)};
}

ShadeColor ShadeColorOf(const Vector3& normal, const ViewSettings& view, const Image32& sphereLightMap) {
  const MapCoord at = MapCoordOf(normal, view);
  return ShadeColorOfTexel(LightMapTexel(sphereLightMap, at.mx, at.my));
}

uint32_t FaceColorOf(const Vector3& n0, const Vector3& n1, const Vector3& n2, const ViewSettings& view,
                     const Image32& sphereLightMap) {
  return sphereLightMap.texels[FaceColorIndexOf(n0, n1, n2, view)] | 0xFF000000u;
}

namespace {

// What a mode's filler reads from the rotated normals and the sphere light map.
enum class NormalRead : uint8_t {
  kNothing,      // the stripes alone
  kFaceColor,    // one texel, at the mean of the face's three normals
  kMapCoords,    // each corner normal's position in the map
  kShadeColors,  // the map's colour at each corner normal
};

// One face as its mode's filler takes it.
struct FaceDraw {
  const ScreenVertex* v;
  const TexCoord* tex;  // the mesh's texture coordinates at the corners, if the mode reads them
  const NormalInputs& inputs;
  RowBand band;
};

struct ModeReads {
  NormalRead normals;
  bool texCoords;
  void (*draw)(Scene& scene, const FaceDraw& face);
};

// Every mode's inputs and filler, indexed by mode.
constexpr ModeReads kModeReads[8] = {
    {NormalRead::kFaceColor, false,
     [](Scene& scene, const FaceDraw& face) {
       DrawFlatTriangle(face.v, face.inputs.faceColor, scene.colorBuffer, scene.depthBuffer, face.band);
     }},
    {NormalRead::kShadeColors, false,
     [](Scene& scene, const FaceDraw& face) {
       DrawGouraudTriangle(face.v, face.inputs.shade, scene.colorBuffer, scene.depthBuffer, face.band);
     }},
    {NormalRead::kMapCoords, false,
     [](Scene& scene, const FaceDraw& face) {
       // The textured filler takes (column, row) pairs: here the normals' map positions.
       const MapCoord* const map = face.inputs.map;
       const TexCoord coord[3] = {{map[0].mx, map[0].my}, {map[1].mx, map[1].my}, {map[2].mx, map[2].my}};
       DrawTexturedTriangle(face.v, coord, scene.spotLightMap, scene.colorBuffer, scene.depthBuffer, face.band);
     }},
    {NormalRead::kMapCoords, true,
     [](Scene& scene, const FaceDraw& face) {
       DrawBumpSpotTriangle(face.v, face.tex, face.inputs.map, scene.noiseTexture, scene.spotLightMap,
                            scene.colorBuffer, scene.depthBuffer, face.band);
     }},
    {NormalRead::kNothing, true,
     [](Scene& scene, const FaceDraw& face) {
       DrawTexturedTriangle(face.v, face.tex, scene.stripeTexture, scene.colorBuffer, scene.depthBuffer, face.band);
     }},
    {NormalRead::kShadeColors, true,
     [](Scene& scene, const FaceDraw& face) {
       DrawModulatedTriangle(face.v, face.tex, face.inputs.shade, scene.stripeTexture, scene.colorBuffer,
                             scene.depthBuffer, face.band);
     }},
    {NormalRead::kMapCoords, true,
     [](Scene& scene, const FaceDraw& face) {
       DrawSpotStripeTriangle(face.v, face.tex, face.inputs.map, scene.spotLightMap, scene.stripeTexture,
                              scene.colorBuffer, scene.depthBuffer, face.band);
     }},
    {NormalRead::kMapCoords, true,
     [](Scene& scene, const FaceDraw& face) {
       // Mode 7 reads the noise and the stripes through the same TexCoord.
       DrawBumpSpotStripeTriangle(face.v, face.tex, face.inputs.map, scene.noiseTexture, scene.spotLightMap,
                                  scene.stripeTexture, scene.colorBuffer, scene.depthBuffer, face.band);
     }},
};

// A value the keyboard never produces draws as mode 1.
inline uint8_t DrawnMode(uint8_t mode) { return mode < 8 ? mode : 1; }
inline const ModeReads& ModeReadsOf(uint8_t mode) { return kModeReads[DrawnMode(mode)]; }

// The shade colours are read at the map positions.
inline bool NeedsMapCoords(NormalRead reads) {
  return reads == NormalRead::kMapCoords || reads == NormalRead::kShadeColors;
}

}  // namespace

void DeriveVertexInputs(const Scene& scene, const VertexInputTable& table, uint32_t first, uint32_t end) {
  const NormalRead reads = ModeReadsOf(scene.view.renderMode).normals;
  const Vector3* const normals = scene.mesh.rotatedNormals;
  if (!NeedsMapCoords(reads)) return;
  for (uint32_t i = first; i < end; ++i) table.map[i] = MapCoordOf(normals[i], scene.view);
  if (reads != NormalRead::kShadeColors) return;
  // All positions first, then all reads: the reads have nothing left to wait
  // for but memory, so many are under way at once.
  for (uint32_t i = first; i < end; ++i)
    table.shade[i] = ShadeColorOfTexel(LightMapTexel(scene.sphereLightMap, table.map[i].mx, table.map[i].my));
}

namespace {

// One corner's MapCoord or ShadeColor (or, at corner 0, the FaceColor), from the normals.
void DeriveNormalInputs(const Scene& scene, const uint32_t index[3], int corner, NormalInputs& inputs) {
  const Vector3* const normals = scene.mesh.rotatedNormals;
  switch (ModeReadsOf(scene.view.renderMode).normals) {
    case NormalRead::kNothing:
      return;
    case NormalRead::kFaceColor:
      if (corner == 0)
        inputs.faceColor =
            FaceColorOf(normals[index[0]], normals[index[1]], normals[index[2]], scene.view, scene.sphereLightMap);
      return;
    case NormalRead::kMapCoords:
      inputs.map[corner] = MapCoordOf(normals[index[corner]], scene.view);
      return;
    case NormalRead::kShadeColors:
      inputs.shade[corner] = ShadeColorOf(normals[index[corner]], scene.view, scene.sphereLightMap);
      return;
  }
}

// Each corner's MapCoord or ShadeColor from the frame's table; a vertex past
// the table's is derived afresh.
inline void GatherCornerInputs(const Scene& scene, NormalRead reads, const VertexInputTable& table,
                               const uint32_t index[3], NormalInputs& inputs) {
  for (int i = 0; i < 3; ++i) {
    if (index[i] >= scene.mesh.vertexCount)
      DeriveNormalInputs(scene, index, i, inputs);
    else if (reads == NormalRead::kMapCoords)
      inputs.map[i] = table.map[index[i]];
    else if (reads == NormalRead::kShadeColors)
      inputs.shade[i] = table.shade[index[i]];
  }
}

// A face with its inputs by the mode's filler, the texture coordinates read
// where the mode uses them. (Inlined: in a run the mode is a constant, so the
// filler is called directly.)
[[gnu::always_inline]] inline void DrawFaceWith(Scene& scene, const ModeReads& mode, const uint32_t index[3],
                                                const ScreenVertex v[3], const NormalInputs& inputs, RowBand band) {
  TexCoord tex[3];
  if (mode.texCoords)
    for (int i = 0; i < 3; ++i) tex[i] = scene.mesh.texCoords[index[i]];
  mode.draw(scene, {v, tex, inputs, band});
}

// The face colours of a run: every face's light-map index first, each read
// asked for at once; the reads then find their texels on the way or
// already there.
void GatherFaceColors(const Scene& scene, const FaceRun& run, uint32_t faceColor[]) {
  const Vector3* const normals = scene.mesh.rotatedNormals;
  const uint32_t* const texels = scene.sphereLightMap.texels;
  for (int k = 0; k < run.count; ++k) {
    const uint32_t* const index = run.index[k];
    const uint32_t at = FaceColorIndexOf(normals[index[0]], normals[index[1]], normals[index[2]], scene.view);
    _mm_prefetch(reinterpret_cast<const char*>(texels + at), _MM_HINT_T0);
    faceColor[k] = at;
  }
  for (int k = 0; k < run.count; ++k) faceColor[k] = texels[faceColor[k]] | 0xFF000000u;
}

// One mode's run, its filler called directly for every face.
template <int kMode>
void DrawRunOfMode(Scene& scene, const VertexInputTable& table, const FaceRun& run) {
  constexpr ModeReads kReads = kModeReads[kMode];
  uint32_t faceColor[kFaceRun];
  if constexpr (kReads.normals == NormalRead::kFaceColor) GatherFaceColors(scene, run, faceColor);
  for (int k = 0; k < run.count; ++k) {
    const uint32_t* const index = run.index[k];
    NormalInputs inputs;
    if constexpr (kReads.normals == NormalRead::kFaceColor)
      inputs.faceColor = faceColor[k];
    else
      GatherCornerInputs(scene, kReads.normals, table, index, inputs);
    DrawFaceWith(scene, kModeReads[kMode], index, run.corner[k], inputs, run.band);
  }
}

constexpr void (*kRunDrawers[8])(Scene&, const VertexInputTable&, const FaceRun&) = {
    DrawRunOfMode<0>, DrawRunOfMode<1>, DrawRunOfMode<2>, DrawRunOfMode<3>,
    DrawRunOfMode<4>, DrawRunOfMode<5>, DrawRunOfMode<6>, DrawRunOfMode<7>};

}  // namespace

void DrawFaceRun(Scene& scene, const VertexInputTable& table, const FaceRun& run) {
  kRunDrawers[DrawnMode(scene.view.renderMode)](scene, table, run);
}

void DrawFace(Scene& scene, const uint32_t index[3], const ScreenVertex v[3]) {
  NormalInputs inputs;
  for (int i = 0; i < 3; ++i) DeriveNormalInputs(scene, index, i, inputs);
  DrawFaceWith(scene, ModeReadsOf(scene.view.renderMode), index, v, inputs, kAllRows);
}
