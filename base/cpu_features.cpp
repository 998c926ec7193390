/*
 * Picks the processor's widest span form at start-up.
 */
#include "base/cpu_features.h"

namespace simd::detail {

// Zero, thus kScalar, until this initializer runs.
SpanForm gWidestSpanForm = DetectSpanForm();

}  // namespace simd::detail
