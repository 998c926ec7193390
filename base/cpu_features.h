#pragma once
// Run-time choice of the span forms. The whole program is compiled for the
// baseline of its target (x86-64; on 32-bit x86, i686 with SSE2 and SSE
// float arithmetic, so that every float operation rounds once, as on
// x86-64). The four-lane SSE4.1 and eight-lane AVX2 pixel loops are
// compiled in units of their own (render/fill_sse41.cpp, fill_avx2.cpp)
// and entered only where the processor runs them; elsewhere the scalar rule
// runs. Every form gives the same bits.
//
// WebAssembly has no eight-lane form and no choice: its SIMD carries the
// four-lane form everywhere. 64-bit ARM is the same: NEON is always present
// and carries the four-lane form (the SSE4.1 intrinsics through SIMDe), so
// kSse41 names the NEON form there.
#if defined(__EMSCRIPTEN__) || defined(__aarch64__)
#define ORBIS_HAVE_AVX2 0
#else
#define ORBIS_HAVE_AVX2 1
#endif

namespace simd {

// Ordered by width: a processor that runs a form runs every narrower one.
enum class SpanForm { kScalar, kSse41, kAvx2 };

// The widest form the processor offers (AVX2 also needs the operating
// system to save the wide registers, which the check includes).
inline SpanForm DetectSpanForm() {
#if defined(__EMSCRIPTEN__) || defined(__aarch64__)
  return SpanForm::kSse41;
#else
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return SpanForm::kAvx2;
  if (__builtin_cpu_supports("sse4.1")) return SpanForm::kSse41;
  return SpanForm::kScalar;
#endif
}

// The four-lane form's name where the programs name the forms.
#if defined(__aarch64__)
inline constexpr const char kFourLaneFormName[] = "neon";
#else
inline constexpr const char kFourLaneFormName[] = "sse41";
#endif

namespace detail {
// The widest form in use: detected once, before main, and lowered only by
// LimitSpanForms. Defined in base/cpu_features.cpp, so that its start-up
// code is the baseline's: a unit compiled for a wider instruction set that
// included a definition would carry a copy of it, run on every processor.
extern SpanForm gWidestSpanForm;
}  // namespace detail

// The form every filler uses unless a caller names one.
inline SpanForm WidestSpanForm() { return detail::gWidestSpanForm; }
inline bool SpanFormRuns(SpanForm form) { return form <= WidestSpanForm(); }
inline bool HasSse41() { return SpanFormRuns(SpanForm::kSse41); }
inline bool HasAvx2() { return SpanFormRuns(SpanForm::kAvx2); }

// For tests and the headless renderer: no form wider than `widest` is used
// from now on (a wider one than the processor has is not granted). Call it
// before drawing, never while a frame is drawn.
inline void LimitSpanForms(SpanForm widest) {
  const SpanForm detected = DetectSpanForm();
  detail::gWidestSpanForm = widest < detected ? widest : detected;
}

}  // namespace simd
