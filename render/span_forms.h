#pragma once
// The choice among a filler's pixel loops, written once. Every filler has a
// four-lane SSE4.1 form and an eight-lane AVX2 form of its span, with the
// same bits; these helpers call one of them, so no mode branch sits in a
// pixel loop and every filler picks its form the same way.
#include "render/simd.h"

// The AVX2 form where the processor has it (simd::HasAvx2), else the SSE4.1 one.
template <auto kSse41, auto kAvx2, class... Args>
inline void CallWidestForm(Args&&... args) {
  if (simd::HasAvx2())
    kAvx2(args...);
  else
    kSse41(args...);
}

// The form a caller chose (kAvx2 only where simd::HasAvx2() holds).
template <auto kSse41, auto kAvx2, class... Args>
inline void CallForm(simd::SpanForm form, Args&&... args) {
  if (form == simd::SpanForm::kAvx2)
    kAvx2(args...);
  else
    kSse41(args...);
}

// All spans of a face by one span form `kFill(span, inputs...)`. A function
// of its own per form, so that the loop over the spans is compiled for the
// form's instruction set and the form inlines into it.
template <auto kFill, class Span, class... Inputs>
void FillEachSpan(const Span* spans, int count, Inputs&... inputs) {
  for (int i = 0; i < count; ++i) kFill(spans[i], inputs...);
}

#if ORBIS_HAVE_AVX2
template <auto kFill, class Span, class... Inputs>
ORBIS_TARGET_AVX2 void FillEachSpanAvx2(const Span* spans, int count, Inputs&... inputs) {
  for (int i = 0; i < count; ++i) kFill(spans[i], inputs...);
}
#endif
