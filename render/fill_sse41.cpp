// Every filler's face and span loops four pixels at a time. On x86 this unit
// alone is compiled for SSE4.1 (CMakeLists.txt) and entered only where the
// processor runs it; WebAssembly and ARM build the whole program for their
// four lanes.
#include "render/bump_spot_span.h"
#include "render/bump_spot_stripe_span.h"
#include "render/depth_span.h"
#include "render/fill_lanes.h"
#include "render/flat_span.h"
#include "render/gouraud_span.h"
#include "render/lanes4.h"
#include "render/modulated_span.h"
#include "render/spot_stripe_span.h"
#include "render/textured_span.h"

ORBIS_FILL_FORMS(Lanes4)
