/*
 * Derives what the fillers read from the rotated normals: map positions and shade colours per
 * vertex, or one light-map colour per face. The sweep over a vertex range fills the table
 * GatherCornerInputs reads, so it must come first; DeriveCornerInput serves vertices past that
 * table.
 */
#include "render/draw_face.h"

#include <algorithm>

#include "base/lane_intrinsics.h"

void DeriveVertexInputs(const Scene& scene, const VertexInputTable& table, uint32_t first, uint32_t end) {
  const NormalRead reads = kModeReads[DrawnMode(scene.view.renderMode)].normals;
  const Vector3* const normals = scene.mesh.rotatedNormals;
  // Modes that read nothing or a face colour leave both arrays untouched.
  if (!NeedsMapCoords(reads)) return;
  // The loops ask only for elements kWriteAhead further on, so the first 64 are requested here: a
  // range of 100 leaves offsets 64 to 99 to them.
  const uint32_t head = std::min(end - first, kWriteAhead);
  PrefetchLinesToWrite(table.map + first, head * sizeof(MapCoord));
  if (reads == NormalRead::kShadeColors) PrefetchLinesToWrite(table.shade + first, head * sizeof(ShadeColor));
  for (uint32_t i = first; i < end; ++i) {
    if (i + kWriteAhead < end) PrefetchToWrite(table.map + i + kWriteAhead);
    table.map[i] = MapCoordOf(normals[i], scene.view);
  }
  if (reads != NormalRead::kShadeColors) return;
  // All positions first, then all reads: the reads have nothing left to wait
  // for but memory, so many are under way at once.
  const uint32_t* const texels = scene.sphereLightMap.texels;
  for (uint32_t i = first; i < end; ++i) {
    if (i + kWriteAhead < end) PrefetchToWrite(table.shade + i + kWriteAhead);
    table.shade[i] = ShadeColorOfTexel(texels[LightMapIndex(table.map[i].mx, table.map[i].my)]);
  }
}

void DeriveCornerInput(const Scene& scene, NormalRead reads, uint32_t vertex, int corner, CornerInputs& inputs) {
  const Vector3& normal = scene.mesh.rotatedNormals[vertex];
  if (reads == NormalRead::kMapCoords) inputs.map[corner] = MapCoordOf(normal, scene.view);
  // This path works out its own map position and leaves inputs.map unset.
  if (reads == NormalRead::kShadeColors) inputs.shade[corner] = ShadeColorOf(normal, scene.view, scene.sphereLightMap);
}

void GatherFaceColors(const Scene& scene, const uint32_t (*index)[3], int count, uint32_t faceColor[]) {
  const Vector3* const normals = scene.mesh.rotatedNormals;
  const uint32_t* const texels = scene.sphereLightMap.texels;
  for (int k = 0; k < count; ++k) {
    const uint32_t at = FaceColorIndexOf(normals[index[k][0]], normals[index[k][1]], normals[index[k][2]], scene.view);
    _mm_prefetch(reinterpret_cast<const char*>(texels + at), _MM_HINT_T0);
    // Holds the texel's index until the second loop replaces it with the colour.
    faceColor[k] = at;
  }
  for (int k = 0; k < count; ++k) faceColor[k] = texels[faceColor[k]] | 0xFF000000u;
}
