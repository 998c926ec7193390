#pragma once
// The mesh store's arrays for a mesh of known size.
#include <cstdint>

#include "scene/state.h"

// Makes room for `vertices` vertices and `faces` faces, empty: one block,
// taken now, of exactly that size, for every array and the frame's scratch
// (the block's arrays run from `vertices` to `faceMarks`). Returns false,
// with the fixed arrays, when the counts pass the user limits or the memory
// cannot be had.
bool SizeMeshStore(MeshStore& mesh, uint32_t vertices, uint32_t faces);
