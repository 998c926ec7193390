#pragma once
// Run-time choice of the grouped span forms. SSE4.1 is the baseline every
// build is compiled for; AVX2 is used only where the processor (and the
// operating system, which must save the wide registers) offers it.

inline bool CpuHasAvx2() {
#if defined(__EMSCRIPTEN__)
  return false;
#else
  static const bool hasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return hasAvx2;
#endif
}

// Marks a function compiled for AVX2 while the rest of the build stays at the
// SSE4.1 baseline; call one only where CpuHasAvx2() holds.
#define ORBIS_TARGET_AVX2 __attribute__((target("avx2")))
