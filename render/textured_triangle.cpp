#include "render/textured_triangle.h"

#include "render/textured_span.h"

namespace {

// Such a face would draw no pixel anyway; the test only saves its walk.
bool LiesBelowAndRightOfScreen(const ScreenVertex v[3]) {
  // One corner above the bottom edge or left of the right edge is enough to keep the face, so a
  // face wholly below the screen that reaches left of its right edge still goes on to the walk.
  for (int i = 0; i < 3; ++i)
    if (v[i].y < kScreenHeight || v[i].x < kScreenWidth) return false;
  return true;
}

}  // namespace

void DrawTexturedTriangle(const ScreenVertex v[3], const TexCoord coord[3], const Image32& image, ColorBuffer& color,
                          DepthBuffer& depth, RowBand band) {
  if (LiesBelowAndRightOfScreen(v) || !HasCoordinatesInsideImage(coord)) return;
  SetupVertex<kTexturedCount> corner[3];
  for (int i = 0; i < 3; ++i) PutSetupVertex(corner[i], v[i].y, v[i].x, coord[i].u, coord[i].v, v[i].depth);
  DrawFace(TexturedRule{{}, image}, corner, band, color, depth);
}
