#pragma once
// The per-face dispatch: derives the shading inputs of the current render
// mode from the rotated normals, the texture coordinates and the sphere
// light map, and calls that mode's filler.
#include "render/edge_walk.h"
#include "render/shading_inputs.h"
#include "scene/state.h"

// Draws one projected face, of vertices `index`, its inputs derived from the
// normals alone: what DrawFaceWith draws from the frame's gathered inputs.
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

// A face's inputs from the table (vertices beyond vertexCount are derived afresh).
void GatherNormalInputs(const Scene& scene, const VertexInputTable& table, const uint32_t index[3],
                        NormalInputs& inputs);

// The inputs of `count` consecutive faces, their light-map reads under way together.
void GatherRunInputs(const Scene& scene, const VertexInputTable& table, const Face faces[], int count,
                     NormalInputs inputs[]);

// DrawFace with the inputs gathered ahead, for the face of vertices `index`,
// drawing only the rows of `band`.
void DrawFaceWith(Scene& scene, const uint32_t index[3], const ScreenVertex v[3], const NormalInputs& inputs,
                  RowBand band);

// Light-map column and row facing a rotated normal: round(n x 255 + 255).
MapCoord MapCoordOf(const Vector3& normal, const ViewSettings& view);

// The sphere light map's blue, green and red at a normal's MapCoord.
ShadeColor ShadeColorOf(const Vector3& normal, const ViewSettings& view, const Image32& sphereLightMap);

// The colour of a face: the light-map texel at the mean of its three
// normals (not renormalised), fourth byte 0xFF.
uint32_t FaceColorOf(const Vector3& n0, const Vector3& n1, const Vector3& n2, const ViewSettings& view,
                     const Image32& sphereLightMap);
