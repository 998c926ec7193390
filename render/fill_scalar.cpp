// Every filler's face and span loops one pixel at a time: the scalar rule,
// where the processor runs no wider form.
#include "render/bump_spot_span.h"
#include "render/bump_spot_stripe_span.h"
#include "render/depth_span.h"
#include "render/fill_lanes.h"
#include "render/flat_span.h"
#include "render/gouraud_span.h"
#include "render/modulated_span.h"
#include "render/spot_stripe_span.h"
#include "render/textured_span.h"

ORBIS_FILL_FORMS(ScalarLanes)
