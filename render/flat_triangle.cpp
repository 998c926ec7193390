/*
 * Packs a face's three screen corners and its single colour for DrawFace.
 */
#include "render/flat_triangle.h"

#include "render/flat_span.h"

void DrawFlatTriangle(const ScreenVertex v[3], uint32_t faceColor, ColorBuffer& color, DepthBuffer& depth,
                      RowBand band) {
  SetupVertex<kFlatCount> corner[3];
  // The row goes first, then the quantities in FlatQuantity's order: x, depth.
  for (int i = 0; i < 3; ++i) PutSetupVertex(corner[i], v[i].y, v[i].x, v[i].depth);
  DrawFace(FlatRule{{}, faceColor | kFourthByte}, corner, band, color, depth);
}
