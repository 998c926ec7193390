#pragma once
// The 3DS chunk reader: the embedded knot, and (later) a user's file.
#include <cstddef>
#include <cstdint>

#include "scene/state.h"

// Reads the embedded knot into the mesh store; it cannot fail.
void LoadEmbeddedMesh(MeshStore& mesh);
