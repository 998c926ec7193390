#pragma once
// The per-face dispatch: derives the shading inputs of the current render
// mode from the rotated normals, the texture coordinates and the sphere
// light map, and calls that mode's filler.
#include "render/shading_inputs.h"
#include "scene/state.h"

// Draws one projected face; the vertex indices come from scene.currentFace.
void DrawFace(Scene& scene, const ScreenVertex v[3]);

// The light-map reads of a face (FaceColor in mode 0, the three ShadeColors
// in modes 1 and 5; nothing in the others). Deriving them for a run of faces
// before drawing those lets the reads of many faces wait on memory at once.
struct LightMapReads {
  uint32_t faceColor;
  ShadeColor shade[3];
};
void ReadLightMap(const Scene& scene, const uint16_t index[3], LightMapReads& reads);

// DrawFace with the light-map reads done ahead by ReadLightMap.
void DrawFaceWith(Scene& scene, const ScreenVertex v[3], const LightMapReads& reads);

// Light-map column and row facing a rotated normal: round(n x 255 + 255).
MapCoord MapCoordOf(const Vector3& normal, const ViewSettings& view);

// The sphere light map's blue, green and red at a normal's MapCoord.
ShadeColor ShadeColorOf(const Vector3& normal, const ViewSettings& view, const Image32& sphereLightMap);

// The colour of a face: the light-map texel at the mean of its three
// normals (not renormalised), fourth byte 0xFF.
uint32_t FaceColorOf(const Vector3& n0, const Vector3& n1, const Vector3& n2, const ViewSettings& view,
                     const Image32& sphereLightMap);
