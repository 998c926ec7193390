#pragma once
// What a face's filler takes from the rotated normals and the sphere light
// map, and which of it each render mode reads. The frame (render/frame.cpp)
// gathers these inputs and calls the mode's filler.
#include "base/numeric.h"
#include "base/worker_pool.h"
#include "render/edge_walk.h"
#include "scene/state.h"

// Factor and offset are both 255, not 256: a component of exactly +1 or -1
// then lands on column 510 or 0, inside the 512-wide map.
inline int16_t MapAxis(Extended component, const ViewSettings& view) {
  const Extended k = view.normalMapScale;
  return RoundToInt16(component * k + k);
}

// Unit normals give indices in 0..510 on both axes; anything else (wrapped
// rounding results, unnormalised data) is read modulo the map size so it
// still lands inside the map.
inline uint32_t LightMapIndex(int16_t column, int16_t row) {
  return static_cast<uint32_t>(row * kMapSize + column) & (kMapTexels - 1);
}

inline ShadeColor ShadeColorOfTexel(uint32_t texel) {
  return {static_cast<uint16_t>(texel & 0xFF), static_cast<uint16_t>(texel >> 8 & 0xFF),
          static_cast<uint16_t>(texel >> 16 & 0xFF)};
}

// MapAxis of a float component; the integer form takes the double way
// where that decides it (base/soft_extended.h).
inline int16_t MapAxisOfFloat(float component, const ViewSettings& view) {
#if !ORBIS_X87_EXTENDED
  int16_t axis;
  if (RoundScaledAxisToInt16(component, view.normalMapScale, axis)) return axis;
#endif
  return MapAxis(component, view);
}

// Light-map column and row facing a rotated normal: round(n x 255 + 255).
inline MapCoord MapCoordOf(const Vector3& normal, const ViewSettings& view) {
  return {MapAxisOfFloat(normal.x, view), MapAxisOfFloat(normal.y, view)};
}

// The sphere light map's blue, green and red at a normal's MapCoord.
inline ShadeColor ShadeColorOf(const Vector3& normal, const ViewSettings& view, const Image32& sphereLightMap) {
  const MapCoord at = MapCoordOf(normal, view);
  return ShadeColorOfTexel(sphereLightMap.texels[LightMapIndex(at.mx, at.my)]);
}

// The light-map index of a face's mean normal; the mean stays in extended
// precision and z is never needed.
inline uint32_t FaceColorIndexOf(const Vector3& n0, const Vector3& n1, const Vector3& n2, const ViewSettings& view) {
#if !ORBIS_X87_EXTENDED
  int16_t column, row;
  if (RoundScaledMeanToInt16(n0.x, n1.x, n2.x, view.cornerCount, view.normalMapScale, column) &&
      RoundScaledMeanToInt16(n0.y, n1.y, n2.y, view.cornerCount, view.normalMapScale, row))
    return LightMapIndex(column, row);
#endif
  const Extended corners = view.cornerCount;
  const Extended meanX = ((static_cast<Extended>(n0.x) + n1.x) + n2.x) / corners;
  const Extended meanY = ((static_cast<Extended>(n0.y) + n1.y) + n2.y) / corners;
  return LightMapIndex(MapAxis(meanX, view), MapAxis(meanY, view));
}

// The colour of a face: the light-map texel at the mean of its three
// normals (not renormalised), fourth byte 0xFF.
inline uint32_t FaceColorOf(const Vector3& n0, const Vector3& n1, const Vector3& n2, const ViewSettings& view,
                            const Image32& sphereLightMap) {
  return sphereLightMap.texels[FaceColorIndexOf(n0, n1, n2, view)] | 0xFF000000u;
}

// What a mode's filler reads from the rotated normals and the sphere light map.
enum class NormalRead : uint8_t {
  kNothing,      // the stripes alone
  kFaceColor,    // one texel, at the mean of the face's three normals
  kMapCoords,    // each corner normal's position in the map
  kShadeColors,  // the map's colour at each corner normal
};

struct ModeReads {
  NormalRead normals;
  bool texCoords;  // the mesh's texture coordinates at the corners
};

// Every mode's inputs, indexed by mode; the frame calls each mode's filler.
constexpr ModeReads kModeReads[8] = {
    {NormalRead::kFaceColor, false}, {NormalRead::kShadeColors, false}, {NormalRead::kMapCoords, false},
    {NormalRead::kMapCoords, true},  {NormalRead::kNothing, true},      {NormalRead::kShadeColors, true},
    {NormalRead::kMapCoords, true},  {NormalRead::kMapCoords, true},
};

// A value the keyboard never produces draws as mode 1.
inline int DrawnMode(uint8_t mode) { return mode < 8 ? mode : 1; }

// The shade colours are read at the map positions.
constexpr bool NeedsMapCoords(NormalRead reads) {
  return reads == NormalRead::kMapCoords || reads == NormalRead::kShadeColors;
}

// How many elements ahead a frame's sweeps over the vertices ask for the
// lines they write (PrefetchToWrite, base/worker_pool.h): a dozen lines of a
// Vector3 array.
constexpr uint32_t kWriteAhead = 64;

// A frame's per-vertex MapCoords and ShadeColors, for the modes that use
// them: derived once per vertex rather than once per corner, and the light
// map read in one sweep, not face by face. The arrays (vertexCount long) are
// the mesh store's scratch.
struct VertexInputTable {
  MapCoord* map;
  ShadeColor* shade;
};
// Vertices first..end-1 only; the others are left as they were.
void DeriveVertexInputs(const Scene& scene, const VertexInputTable& table, uint32_t first, uint32_t end);

// The corners' MapCoords or ShadeColors of a face, as its mode reads them.
struct CornerInputs {
  ShadeColor shade[3];
  MapCoord map[3];
};

// Corner `corner`'s input derived afresh from its normal: for a vertex past
// the frame's table. Out of line, since few faces come here.
[[gnu::noinline]] void DeriveCornerInput(const Scene& scene, NormalRead reads, uint32_t vertex, int corner,
                                         CornerInputs& inputs);

// Each corner's MapCoord or ShadeColor from the frame's table.
inline void GatherCornerInputs(const Scene& scene, NormalRead reads, const VertexInputTable& table,
                               const uint32_t index[3], CornerInputs& inputs) {
  for (int i = 0; i < 3; ++i) {
    if (index[i] >= scene.mesh.vertexCount)
      DeriveCornerInput(scene, reads, index[i], i, inputs);
    else if (reads == NormalRead::kMapCoords)
      inputs.map[i] = table.map[index[i]];
    else if (reads == NormalRead::kShadeColors)
      inputs.shade[i] = table.shade[index[i]];
  }
}

// The face colours of `count` faces: every face's light-map index first,
// each read asked for at once; the reads then find their texels on the way
// or already there.
void GatherFaceColors(const Scene& scene, const uint32_t (*index)[3], int count, uint32_t faceColor[]);
