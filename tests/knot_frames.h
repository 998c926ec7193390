#pragma once
// Frames of the embedded knot for comparing whole frames against the filler
// models: the scene prepared once, and each face's filler inputs derived
// here by the rules (projection, map position, shade colour), independently
// of the dispatch.
#include <cstring>

#include "render/bump_spot_stripe_triangle.h"
#include "render/bump_spot_triangle.h"
#include "render/flat_triangle.h"
#include "render/frame.h"
#include "render/gouraud_triangle.h"
#include "render/modulated_triangle.h"
#include "render/spot_stripe_triangle.h"
#include "render/textured_triangle.h"
#include "base/numeric.h"
#include "scene/state.h"
#include "prepared_scene.h"

namespace knot_frames {

using ::PreparedScene;

// Draws the frame through the program's own dispatch at that mode and scale.
inline void RenderKnotFrame(Scene& scene, int mode, float scale, uint32_t frame) {
  scene.view.renderMode = static_cast<uint8_t>(mode);
  scene.view.scale = scale;
  scene.frameCounter = frame;
  RenderFrame(scene);
}

// The view and frame counter put back as start-up left them, for the next
// user of the shared scene.
inline void ResetView(Scene& scene) {
  scene.view = ViewSettings{};
  scene.frameCounter = 0;
}

struct FaceInputs {
  ScreenVertex v[3];
  TexCoord tex[3];  // the mesh's texture coordinates
  TexCoord map[3];  // the normals' light-map positions (mx, my)
  ShadeColor shade[3];
  uint32_t faceColor;  // the texel at the mean normal, fourth byte 0xFF
};

inline FaceInputs InputsOf(const Scene& scene, int face) {
  const MeshStore& mesh = scene.mesh;
  const float scale = scene.view.scale;
  const uint32_t index[3] = {mesh.faces[face].a, mesh.faces[face].b, mesh.faces[face].c};
  auto axis = [scale](float c, int16_t offset) { return RoundToInt16(static_cast<Extended>(c) * scale + offset); };
  auto mapAxis = [](float c) { return RoundToInt16(static_cast<Extended>(c) * 255 + 255); };
  FaceInputs in;
  Extended mean[2];
  for (int a = 0; a < 2; ++a) {
    const auto c = [&](int i) { return static_cast<Extended>((&mesh.rotatedNormals[index[i]].x)[a]); };
    mean[a] = ((c(0) + c(1)) + c(2)) / 3;
  }
  const int16_t column = RoundToInt16(mean[0] * 255 + 255), row = RoundToInt16(mean[1] * 255 + 255);
  in.faceColor = scene.sphereLightMap.texels[(row * 512 + column) & (kMapTexels - 1)] | 0xFF000000u;
  for (int i = 0; i < 3; ++i) {
    const Vector3& p = mesh.rotatedVertices[index[i]];
    const Vector3& n = mesh.rotatedNormals[index[i]];
    in.v[i] = {axis(p.x, 400), axis(p.y, 225), axis(p.z, 1000)};
    in.tex[i] = mesh.texCoords[index[i]];
    in.map[i] = {mapAxis(n.x), mapAxis(n.y)};
    const uint32_t texel = scene.sphereLightMap.texels[(in.map[i].v * 512 + in.map[i].u) & (kMapTexels - 1)];
    in.shade[i] = {static_cast<uint16_t>(texel & 0xFF), static_cast<uint16_t>(texel >> 8 & 0xFF),
                   static_cast<uint16_t>(texel >> 16 & 0xFF)};
  }
  return in;
}

// Draws face `face` alone, over all rows, by its mode's filler with the
// inputs above: what a frame draws face by face.
inline void DrawFaceAlone(Scene& scene, int face) {
  const FaceInputs in = InputsOf(scene, face);
  MapCoord map[3];
  for (int i = 0; i < 3; ++i) map[i] = {in.map[i].u, in.map[i].v};
  ColorBuffer& color = scene.colorBuffer;
  DepthBuffer& depth = scene.depthBuffer;
  switch (scene.view.renderMode) {
    case 0: return DrawFlatTriangle(in.v, in.faceColor, color, depth);
    case 2: return DrawTexturedTriangle(in.v, in.map, scene.spotLightMap, color, depth);
    case 3: return DrawBumpSpotTriangle(in.v, in.tex, map, scene.noiseTexture, scene.spotLightMap, color, depth);
    case 4: return DrawTexturedTriangle(in.v, in.tex, scene.stripeTexture, color, depth);
    case 5: return DrawModulatedTriangle(in.v, in.tex, in.shade, scene.stripeTexture, color, depth);
    case 6: return DrawSpotStripeTriangle(in.v, in.tex, map, scene.spotLightMap, scene.stripeTexture, color, depth);
    case 7:
      return DrawBumpSpotStripeTriangle(in.v, in.tex, map, scene.noiseTexture, scene.spotLightMap, scene.stripeTexture,
                                        color, depth);
    default:  // mode 1, and every value the keys never give
      return DrawGouraudTriangle(in.v, in.shade, color, depth);
  }
}

inline bool SameBuffers(const Scene& scene, const ColorBuffer& color, const DepthBuffer& depth) {
  return std::memcmp(&color, &scene.colorBuffer, sizeof(ColorBuffer)) == 0 &&
         std::memcmp(&depth, &scene.depthBuffer, sizeof(DepthBuffer)) == 0;
}

}  // namespace knot_frames
