#pragma once
// Per-vertex shading inputs that the dispatch derives and the fillers
// interpolate: MapCoord and ShadeColor, declared with the mesh store, which
// keeps a frame's per-vertex table of them.
#include "scene/types.h"
