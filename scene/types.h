#pragma once
// Element types shared by every subsystem.
#include <cstdint>

struct Vector3 {
  float x, y, z;
};

// Three vertex indices; the face list ends with the face terminator. 32 bits
// wide: the objects of a user's file, joined, may pass 65,535 vertices.
struct Face {
  uint32_t a, b, c;
};

// Spherical texture coordinate of a vertex, in texels of the 512 x 512 maps.
struct TexCoord {
  int16_t u, v;
};

// A projected corner: column, row (0 at the top) and depth (larger is farther).
struct ScreenVertex {
  int16_t x, y, depth;
};

// The rows a projected face's walk may reach, first..end-1, clipped to the
// screen (a face of no height may have end <= first).
struct ScreenRows {
  int16_t first, end;
};

// Light-map position of a rotated normal: column mx, row my, 0..510 for unit normals.
struct MapCoord {
  int16_t mx, my;
};

// A vertex's light colour from the sphere light map, each channel 0..255.
struct ShadeColor {
  uint16_t blue, green, red;
};

static_assert(sizeof(Vector3) == 12 && sizeof(Face) == 12 && sizeof(TexCoord) == 4);
