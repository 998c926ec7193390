// Every filler's face and span loops eight pixels at a time. This unit alone
// is compiled for AVX2 (CMakeLists.txt) and entered only where the
// processor runs it; there is no eight-lane form off x86.
#include "base/cpu_features.h"

#if ORBIS_HAVE_AVX2
#include "render/bump_spot_span.h"
#include "render/bump_spot_stripe_span.h"
#include "render/depth_span.h"
#include "render/fill_lanes.h"
#include "render/flat_span.h"
#include "render/gouraud_span.h"
#include "render/lanes8.h"
#include "render/modulated_span.h"
#include "render/spot_stripe_span.h"
#include "render/textured_span.h"

ORBIS_FILL_FORMS(Lanes8)
#endif
