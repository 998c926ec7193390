// The filler fuzzing again with AVX2 hidden from the span dispatch, so that
// the SSE4.1 and scalar span forms (what a processor without AVX2 runs) see
// the same inputs.
#define ORBIS_FUZZ_HIDE_AVX2 1
#include "fuzz_fillers.cpp"
