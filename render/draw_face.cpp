#include "render/draw_face.h"

#include <xmmintrin.h>

#include "render/bump_spot_stripe_triangle.h"
#include "render/bump_spot_triangle.h"
#include "render/flat_triangle.h"
#include "render/gouraud_triangle.h"
#include "render/modulated_triangle.h"
#include "render/spot_stripe_triangle.h"
#include "render/textured_triangle.h"
#include "scene/numeric.h"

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

// Modes 1 and 5, and the values that select the mode 1 filler, read shade colours.
inline bool ReadsShadeColors(uint8_t mode) { return mode == 1 || mode == 5 || mode > 7; }
inline bool ReadsMapCoords(uint8_t mode) { return mode == 2 || mode == 3 || mode == 6 || mode == 7; }

}  // namespace

void DeriveVertexInputs(const Scene& scene, const VertexInputTable& table, uint32_t first, uint32_t end) {
  const uint8_t mode = scene.view.renderMode;
  const Vector3* const normals = scene.mesh.rotatedNormals;
  if (!ReadsMapCoords(mode) && !ReadsShadeColors(mode)) return;
  for (uint32_t i = first; i < end; ++i) table.map[i] = MapCoordOf(normals[i], scene.view);
  if (!ReadsShadeColors(mode)) return;
  // All positions first, then all reads: the reads have nothing left to wait
  // for but memory, so many are under way at once.
  for (uint32_t i = first; i < end; ++i)
    table.shade[i] = ShadeColorOfTexel(LightMapTexel(scene.sphereLightMap, table.map[i].mx, table.map[i].my));
}

namespace {

// One corner's MapCoord or ShadeColor (or, at corner 0, the FaceColor), from the normals.
void DeriveNormalInputs(const Scene& scene, const uint32_t index[3], int corner, NormalInputs& inputs) {
  const uint8_t mode = scene.view.renderMode;
  const Vector3* const normals = scene.mesh.rotatedNormals;
  if (mode == 0) {
    if (corner == 0)
      inputs.faceColor =
          FaceColorOf(normals[index[0]], normals[index[1]], normals[index[2]], scene.view, scene.sphereLightMap);
  } else if (ReadsMapCoords(mode)) {
    inputs.map[corner] = MapCoordOf(normals[index[corner]], scene.view);
  } else if (ReadsShadeColors(mode)) {
    inputs.shade[corner] = ShadeColorOf(normals[index[corner]], scene.view, scene.sphereLightMap);
  }
}

}  // namespace

void GatherNormalInputs(const Scene& scene, const VertexInputTable& table, const uint32_t index[3],
                        NormalInputs& inputs) {
  const uint8_t mode = scene.view.renderMode;
  if (mode == 0) {
    DeriveNormalInputs(scene, index, 0, inputs);
    return;
  }
  for (int i = 0; i < 3; ++i) {
    if (index[i] >= scene.mesh.vertexCount)
      DeriveNormalInputs(scene, index, i, inputs);
    else if (ReadsMapCoords(mode))
      inputs.map[i] = table.map[index[i]];
    else if (ReadsShadeColors(mode))
      inputs.shade[i] = table.shade[index[i]];
  }
}

void GatherRunInputs(const Scene& scene, const VertexInputTable& table, const Face faces[], int count,
                     NormalInputs inputs[]) {
  if (scene.view.renderMode != 0) {
    for (int k = 0; k < count; ++k) {
      const uint32_t index[3] = {faces[k].a, faces[k].b, faces[k].c};
      GatherNormalInputs(scene, table, index, inputs[k]);
    }
    return;
  }
  // Every face's light-map index first, each read asked for at once; the
  // reads then find their texels on the way or already there.
  const Vector3* const normals = scene.mesh.rotatedNormals;
  const uint32_t* const texels = scene.sphereLightMap.texels;
  for (int k = 0; k < count; ++k) {
    const uint32_t at = FaceColorIndexOf(normals[faces[k].a], normals[faces[k].b], normals[faces[k].c], scene.view);
    _mm_prefetch(reinterpret_cast<const char*>(texels + at), _MM_HINT_T0);
    inputs[k].faceColor = at;
  }
  for (int k = 0; k < count; ++k) inputs[k].faceColor = texels[inputs[k].faceColor] | 0xFF000000u;
}

void DrawFace(Scene& scene, const ScreenVertex v[3]) {
  NormalInputs inputs;
  for (int i = 0; i < 3; ++i) DeriveNormalInputs(scene, scene.currentFace.index, i, inputs);
  DrawFaceWith(scene, scene.currentFace.index, v, inputs, kAllRows);
}

void DrawFaceWith(Scene& scene, const uint32_t index[3], const ScreenVertex v[3], const NormalInputs& inputs,
                  RowBand band) {
  const ViewSettings& view = scene.view;
  ColorBuffer& color = scene.colorBuffer;
  DepthBuffer& depth = scene.depthBuffer;
  const auto texCoords = [&](TexCoord tex[3]) {
    for (int i = 0; i < 3; ++i) tex[i] = scene.mesh.texCoords[index[i]];
  };
  const MapCoord* const map = inputs.map;

  TexCoord tex[3];
  switch (view.renderMode) {
    case 0:
      DrawFlatTriangle(v, inputs.faceColor, color, depth, band);
      return;
    case 2: {
      // The textured filler takes (column, row) pairs: here the normals' map positions.
      const TexCoord coord[3] = {{map[0].mx, map[0].my}, {map[1].mx, map[1].my}, {map[2].mx, map[2].my}};
      DrawTexturedTriangle(v, coord, scene.spotLightMap, color, depth, band);
      return;
    }
    case 3:
      texCoords(tex);
      DrawBumpSpotTriangle(v, tex, map, scene.noiseTexture, scene.spotLightMap, color, depth, band);
      return;
    case 4:
      texCoords(tex);
      DrawTexturedTriangle(v, tex, scene.stripeTexture, color, depth, band);
      return;
    case 5:
      texCoords(tex);
      DrawModulatedTriangle(v, tex, inputs.shade, scene.stripeTexture, color, depth, band);
      return;
    case 6:
      texCoords(tex);
      DrawSpotStripeTriangle(v, tex, map, scene.spotLightMap, scene.stripeTexture, color, depth, band);
      return;
    case 7:
      // Mode 7 reads the noise and the stripes through the same TexCoord.
      texCoords(tex);
      DrawBumpSpotStripeTriangle(v, tex, map, scene.noiseTexture, scene.spotLightMap, scene.stripeTexture, color,
                                 depth, band);
      return;
    default:
      // Mode 1, and any value the keyboard never produces.
      DrawGouraudTriangle(v, inputs.shade, color, depth, band);
      return;
  }
}
