#pragma once
// The bytes of assets/torus_knot.3ds, embedded at build time.
extern const unsigned char kTorusKnot3ds[];
extern const unsigned kTorusKnot3dsSize;
