#pragma once
// The SSE intrinsics every lane loop is written in. x86 has them; WebAssembly
// maps them to its SIMD through its own SSE headers; on ARM, SIMDe maps them
// to NEON, instruction for instruction where NEON has one and by x86's own
// rule where NEON's differs (an out-of-range conversion gives INT32_MIN, a
// NaN loses a max, as on x86), so the lanes give the bits they give on x86.
#if defined(__aarch64__)
#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/sse4.1.h>
#else
#include <immintrin.h>
#endif
