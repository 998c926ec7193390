/*
 * Gathers each corner's y, then x, depth, blue, green and red in GouraudQuantity order, and has
 * DrawFace fill the band by GouraudRule.
 */
#include "render/gouraud_triangle.h"

#include "render/gouraud_span.h"

void DrawGouraudTriangle(const ScreenVertex v[3], const ShadeColor shade[3], ColorBuffer& color, DepthBuffer& depth,
                         RowBand band) {
  SetupVertex<kGouraudCount> corner[3];
  for (int i = 0; i < 3; ++i)
    PutSetupVertex(corner[i], v[i].y, v[i].x, v[i].depth, shade[i].blue, shade[i].green, shade[i].red);
  DrawFace(GouraudRule{}, corner, band, color, depth);
}
