/*
 * Turns three vertices into setup corners, then has DrawFace fill them under the stripe rule
 * within the band.
 */
#include "render/bump_spot_stripe_triangle.h"

#include "render/bump_spot_stripe_span.h"

void DrawBumpSpotStripeTriangle(const ScreenVertex v[3], const TexCoord tex[3], const MapCoord map[3],
                                const Image8& noise, const Image32& spotMap, const Image32& stripes, ColorBuffer& color,
                                DepthBuffer& depth, RowBand band) {
  SetupVertex<kSpotCount> corner[3];
  EnterSpotVertices(v, tex, map, corner);
  // The empty braces initialise the rule's two base classes.
  DrawFace(BumpSpotStripeRule{{}, {}, noise, spotMap, stripes}, corner, band, color, depth);
}
