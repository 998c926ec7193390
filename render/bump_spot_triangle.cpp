/*
 * Enters screen, texture and map positions into setup corners, then has DrawFace fill the face
 * under BumpSpotRule.
 */
#include "render/bump_spot_triangle.h"

#include "render/bump_spot_span.h"

void DrawBumpSpotTriangle(const ScreenVertex v[3], const TexCoord tex[3], const MapCoord map[3], const Image8& noise,
                          const Image32& spotMap, ColorBuffer& color, DepthBuffer& depth, RowBand band) {
  SetupVertex<kSpotCount> corner[3];
  // corner is uninitialised until this call.
  EnterSpotVertices(v, tex, map, corner);
  DrawFace(BumpSpotRule{{}, {}, noise, spotMap}, corner, band, color, depth);
}
