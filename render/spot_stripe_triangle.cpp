/*
 * Packs a face's three corners into setup records, then runs the shared face walk over them with
 * this mode's pixel rule.
 */
#include "render/spot_stripe_triangle.h"

#include "render/spot_stripe_span.h"

void DrawSpotStripeTriangle(const ScreenVertex v[3], const TexCoord tex[3], const MapCoord map[3],
                            const Image32& spotMap, const Image32& stripes, ColorBuffer& color, DepthBuffer& depth,
                            RowBand band) {
  SetupVertex<kSpotCount> corner[3];
  EnterSpotVertices(v, tex, map, corner);
  // The two empty braces initialise the rule's bases; the images bind by reference, uncopied.
  DrawFace(SpotStripeRule{{}, {}, spotMap, stripes}, corner, band, color, depth);
}
