#pragma once
// The choice among a filler's pixel loops, written once. Every filler has a
// scalar form (the rule), a four-lane SSE4.1 form and an eight-lane AVX2
// form of its span, with the same bits. Each filler's Draw*TriangleAs takes
// the form and calls CallForm with its three per-face functions (a walk, or
// the loop over the face's spans); Draw*Triangle passes WidestSpanForm().
// So no mode branch sits in a pixel loop, and every filler picks its form
// the same way.
#include "render/cpu_features.h"
#include "render/simd.h"

// The given form's function (a wider form only where SpanFormRuns holds).
template <auto kScalar, auto kSse41, auto kAvx2, class... Args>
inline void CallForm(simd::SpanForm form, Args&&... args) {
  switch (form) {
    case simd::SpanForm::kAvx2: return kAvx2(args...);
    case simd::SpanForm::kSse41: return kSse41(args...);
    case simd::SpanForm::kScalar: break;
  }
  kScalar(args...);
}

// All spans of a face by one span form `kFill(span, inputs...)`. A function
// of its own per form, so that the loop over the spans is compiled for the
// form's instruction set and the form inlines into it.
template <auto kFill, class Span, class... Inputs>
void FillEachSpan(const Span* spans, int count, Inputs&... inputs) {
  for (int i = 0; i < count; ++i) kFill(spans[i], inputs...);
}

template <auto kFill, class Span, class... Inputs>
ORBIS_TARGET_SSE41 void FillEachSpanSse41(const Span* spans, int count, Inputs&... inputs) {
  for (int i = 0; i < count; ++i) kFill(spans[i], inputs...);
}

template <auto kFill, class Span, class... Inputs>
ORBIS_TARGET_AVX2 void FillEachSpanAvx2(const Span* spans, int count, Inputs&... inputs) {
  for (int i = 0; i < count; ++i) kFill(spans[i], inputs...);
}

// All spans of a face by the given form: kScalar, kSse41 or kAvx2 is the
// pixel loop of one span (a wider form only where SpanFormRuns holds).
template <auto kScalar, auto kSse41, auto kAvx2, class Span, class... Inputs>
inline void FillSpansAs(simd::SpanForm form, const Span* spans, int count, Inputs&... inputs) {
  switch (form) {
    case simd::SpanForm::kAvx2: return FillEachSpanAvx2<kAvx2>(spans, count, inputs...);
    case simd::SpanForm::kSse41: return FillEachSpanSse41<kSse41>(spans, count, inputs...);
    case simd::SpanForm::kScalar: break;
  }
  FillEachSpan<kScalar>(spans, count, inputs...);
}
