#pragma once
// The per-face dispatch: derives the shading inputs of the current render
// mode from the rotated normals, the texture coordinates and the sphere
// light map, and calls that mode's filler.
#include "render/edge_walk.h"
#include "scene/state.h"

// Draws one projected face, of vertices `index`, its inputs derived from the
// normals alone: what DrawFaceRun draws from the frame's table.
void DrawFace(Scene& scene, const uint32_t index[3], const ScreenVertex v[3]);

// What a face's filler needs from its vertices' rotated normals and the
// sphere light map; which of them a mode reads is its entry in the table of
// modes (draw_face.cpp). What the mode does not use is unset.
struct NormalInputs {
  uint32_t faceColor;
  ShadeColor shade[3];
  MapCoord map[3];
};

// A frame's per-vertex MapCoords and ShadeColors, for the modes that use
// them: derived once per vertex rather than once per corner, and the light
// map read in one sweep, not face by face. The arrays (vertexCount long) are
// the mesh store's scratch.
struct VertexInputTable {
  MapCoord* map;
  ShadeColor* shade;
};
// Vertices first..end-1 only; the others are left as they were.
void DeriveVertexInputs(const Scene& scene, const VertexInputTable& table, uint32_t first, uint32_t end);

// Faces of one run that reach a band, in list order: their vertex indices
// and projected corners.
struct FaceRun {
  const uint32_t (*index)[3];
  const ScreenVertex (*corner)[3];
  int count;  // at most kFaceRun
  RowBand band;
};

// Draws the run's faces, in order, within its band: each face's inputs
// from the table (a vertex beyond vertexCount derived afresh), then the
// mode's filler. The face colours' light-map reads of the run are under way
// together, not one by one.
void DrawFaceRun(Scene& scene, const VertexInputTable& table, const FaceRun& run);

// Light-map column and row facing a rotated normal: round(n x 255 + 255).
MapCoord MapCoordOf(const Vector3& normal, const ViewSettings& view);

// The sphere light map's blue, green and red at a normal's MapCoord.
ShadeColor ShadeColorOf(const Vector3& normal, const ViewSettings& view, const Image32& sphereLightMap);

// The colour of a face: the light-map texel at the mean of its three
// normals (not renormalised), fourth byte 0xFF.
uint32_t FaceColorOf(const Vector3& n0, const Vector3& n1, const Vector3& n2, const ViewSettings& view,
                     const Image32& sphereLightMap);
