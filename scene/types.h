#pragma once
// Element types shared by every subsystem.
#include <cstdint>

struct Vector3 {
  float x, y, z;
};

// Three vertex indices; the face list ends with the face terminator.
struct Face {
  uint16_t a, b, c;
};

// Spherical texture coordinate of a vertex, in texels of the 512 x 512 maps.
struct TexCoord {
  int16_t u, v;
};

// A projected corner: column, row (0 at the top) and depth (larger is farther).
struct ScreenVertex {
  int16_t x, y, depth;
};

static_assert(sizeof(Vector3) == 12 && sizeof(Face) == 6 && sizeof(TexCoord) == 4);
