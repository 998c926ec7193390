#pragma once
// The choice among a filler's pixel loops and the path from a face to them,
// written once. Every filler has three forms of its span: Fill<Name>SpanScalar
// (the rule), Fill<Name>SpanSse41 (four lanes) and Fill<Name>SpanAvx2 (eight
// lanes), with the same bits. Draw<Name>TriangleAs(form, ...) enters the
// corners in fixed point and hands them to DrawFaceAs with the three forms;
// Draw<Name>Triangle passes WidestSpanForm(). So no mode branch sits in a
// pixel loop, and every filler picks its form the same way.
//
// How a grouped form ends a span (one strategy for every filler): whole
// groups first; then the last, partial group is loaded and stored whole, its
// lanes past the span's end masked off the depth test so they store back
// exactly what they loaded (those pixels belong to other spans of the same
// row, drawn by the same worker). Masked stores would do the same but cost
// several times a plain store on some processors. Only where a whole group
// would reach past the end of the row (GroupFitsRow) do the last pixels go
// through the scalar form: the next row may belong to another worker, which
// could write it between that load and store, and past the last row lies the
// end of the buffer. Spans reach the row's end often (a face overfills the
// screen at most zooms), so each grouped form is flattened: its groups and
// that scalar tail inlined, no call.
//
// WebAssembly has no eight-lane form (ORBIS_HAVE_AVX2 is 0): there each
// Fill<Name>SpanAvx2 is its four-lane form, never chosen.
#include "base/cpu_features.h"
#include "render/edge_walk.h"
#include "render/simd.h"
#include "scene/state.h"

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

// Every span of one face after steps 1 to 7, in row order; returns how many
// there are (at most one per screen row). The rows of a face never share a
// pixel, so filling its spans after the walk rather than during it changes
// nothing.
template <int N, class Rule>
int SetUpFaceSpans(const SetupVertex<N> corner[3], RowBand band, const ColorBuffer& color, const DepthBuffer& depth,
                   SpanSetup<N> spans[kScreenHeight]) {
  int count = 0;
  WalkEdges<N, Rule>(corner, band, [&](int32_t row, const EdgeValues<N>& longEnd, const EdgeValues<N>& shortEnd) {
    SpanSetup<N>& s = spans[count];
    if (!SetupSpan<N, Rule>(row, longEnd, shortEnd, s)) return;
    ++count;
    const int32_t first = s.row * kScreenWidth + s.left, last = first + s.count - 1;
    _mm_prefetch(reinterpret_cast<const char*>(depth.cells + first), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(color.pixels + first), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(depth.cells + last), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(color.pixels + last), _MM_HINT_T0);
  });
  return count;
}

// A face's spans by one span form `kFill(span, inputs..., color, depth)`, in
// either order: all spans set up, then filled (FillFaceSpans), or each span
// filled as the walk reaches it (FillFaceRows).
template <int N, class Rule, auto kFill, class... Inputs>
[[gnu::always_inline]] inline void FillFaceSpans(const SetupVertex<N> corner[3], RowBand band, ColorBuffer& color,
                                                 DepthBuffer& depth, const Inputs&... inputs) {
  SpanSetup<N> spans[kScreenHeight];
  const int count = SetUpFaceSpans<N, Rule>(corner, band, color, depth, spans);
  for (int i = 0; i < count; ++i) kFill(spans[i], inputs..., color, depth);
}

template <int N, class Rule, auto kFill, class... Inputs>
[[gnu::always_inline]] inline void FillFaceRows(const SetupVertex<N> corner[3], RowBand band, ColorBuffer& color,
                                                DepthBuffer& depth, const Inputs&... inputs) {
  WalkEdges<N, Rule>(corner, band, [&](int32_t row, const EdgeValues<N>& longEnd, const EdgeValues<N>& shortEnd) {
    SpanSetup<N> span;
    if (SetupSpan<N, Rule>(row, longEnd, shortEnd, span)) kFill(span, inputs..., color, depth);
  });
}

// Either order as a function of its own per form, compiled for the form's
// instruction set, with the walk and the form inlined into it (flatten): no
// call per span, and the setup too gains the wider form's instructions.
template <int N, class Rule, auto kFill, class... Inputs>
[[gnu::flatten]] void FillFaceSpansScalar(const SetupVertex<N> corner[3], RowBand band, ColorBuffer& color,
                                          DepthBuffer& depth, const Inputs&... inputs) {
  FillFaceSpans<N, Rule, kFill>(corner, band, color, depth, inputs...);
}

template <int N, class Rule, auto kFill, class... Inputs>
[[gnu::flatten]] ORBIS_TARGET_SSE41 void FillFaceSpansSse41(const SetupVertex<N> corner[3], RowBand band,
                                                            ColorBuffer& color, DepthBuffer& depth,
                                                            const Inputs&... inputs) {
  FillFaceSpans<N, Rule, kFill>(corner, band, color, depth, inputs...);
}

template <int N, class Rule, auto kFill, class... Inputs>
[[gnu::flatten]] ORBIS_TARGET_AVX2 void FillFaceSpansAvx2(const SetupVertex<N> corner[3], RowBand band,
                                                          ColorBuffer& color, DepthBuffer& depth,
                                                          const Inputs&... inputs) {
  FillFaceSpans<N, Rule, kFill>(corner, band, color, depth, inputs...);
}

template <int N, class Rule, auto kFill, class... Inputs>
[[gnu::flatten]] void FillFaceRowsScalar(const SetupVertex<N> corner[3], RowBand band, ColorBuffer& color,
                                         DepthBuffer& depth, const Inputs&... inputs) {
  FillFaceRows<N, Rule, kFill>(corner, band, color, depth, inputs...);
}

template <int N, class Rule, auto kFill, class... Inputs>
[[gnu::flatten]] ORBIS_TARGET_SSE41 void FillFaceRowsSse41(const SetupVertex<N> corner[3], RowBand band,
                                                           ColorBuffer& color, DepthBuffer& depth,
                                                           const Inputs&... inputs) {
  FillFaceRows<N, Rule, kFill>(corner, band, color, depth, inputs...);
}

template <int N, class Rule, auto kFill, class... Inputs>
[[gnu::flatten]] ORBIS_TARGET_AVX2 void FillFaceRowsAvx2(const SetupVertex<N> corner[3], RowBand band,
                                                         ColorBuffer& color, DepthBuffer& depth,
                                                         const Inputs&... inputs) {
  FillFaceRows<N, Rule, kFill>(corner, band, color, depth, inputs...);
}

// The order in which a face's spans are set up and filled. Where a pixel
// reads texels, setting up all spans first pays: the fetches of each span's
// first and last cache lines overlap the rest of the setup. Where it reads
// none (flat, Gouraud) each span is filled as the walk reaches it, which
// measured faster there.
enum class FaceOrder { kRowByRow, kSpansFirst };

// A face from its corners (in the filler's entry order, unsorted): sort,
// reject, then its spans set up and filled by the given form. `inputs` are
// what the span forms read between the span and the buffers.
template <FaceOrder kOrder, int N, class Rule, auto kScalar, auto kSse41, auto kAvx2, class... Inputs>
inline void DrawFaceAs(simd::SpanForm form, SetupVertex<N> corner[3], RowBand band, ColorBuffer& color,
                       DepthBuffer& depth, const Inputs&... inputs) {
  SortByRow(corner);
  if (IsTriviallyRejected(corner)) return;
  if constexpr (kOrder == FaceOrder::kRowByRow) {
    CallForm<FillFaceRowsScalar<N, Rule, kScalar, Inputs...>, FillFaceRowsSse41<N, Rule, kSse41, Inputs...>,
             FillFaceRowsAvx2<N, Rule, kAvx2, Inputs...>>(form, corner, band, color, depth, inputs...);
  } else {
    CallForm<FillFaceSpansScalar<N, Rule, kScalar, Inputs...>, FillFaceSpansSse41<N, Rule, kSse41, Inputs...>,
             FillFaceSpansAvx2<N, Rule, kAvx2, Inputs...>>(form, corner, band, color, depth, inputs...);
  }
}

// One row between the long-edge end and the short-edge end (either may be
// left) by the given form.
template <int N, class Rule, auto kScalar, auto kSse41, auto kAvx2, class... Inputs>
inline void DrawSpanAs(simd::SpanForm form, int32_t row, const EdgeValues<N>& longEnd, const EdgeValues<N>& shortEnd,
                       ColorBuffer& color, DepthBuffer& depth, const Inputs&... inputs) {
  SpanSetup<N> span;
  if (SetupSpan<N, Rule>(row, longEnd, shortEnd, span))
    CallForm<kScalar, kSse41, kAvx2>(form, span, inputs..., color, depth);
}
