/*
 * Gathers each corner's position, colour and texture coordinates, then has DrawFace fill the face
 * by ModulatedRule.
 */
#include "render/modulated_triangle.h"

#include "render/modulated_span.h"

void DrawModulatedTriangle(const ScreenVertex v[3], const TexCoord tex[3], const ShadeColor shade[3],
                           const Image32& texture, ColorBuffer& color, DepthBuffer& depth, RowBand band) {
  SetupVertex<kModulatedCount> corner[3];
  // After y, the values follow ModulatedQuantity's order, by which the rule indexes them.
  for (int i = 0; i < 3; ++i)
    PutSetupVertex(corner[i], v[i].y, v[i].x, v[i].depth, shade[i].blue, shade[i].green, shade[i].red, tex[i].u,
                   tex[i].v);
  DrawFace(ModulatedRule{{}, texture}, corner, band, color, depth);
}
