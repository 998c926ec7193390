#pragma once
// The triangle setup and span setup every filler shares: sort, reject,
// slopes, upper half, lower half; then per row: row test, order, reject,
// per-pixel slopes, clip. A filler supplies a small rule (how its values
// enter fixed point and how each slope is formed) and its own pixel loop.
//
// Quantity 0 is always the edge x (24.8); quantities 1..N-1 are the filler's
// attributes in its own order.
#include <cstdint>
#include <cstring>

#include "render/fixed_point.h"
#include "render/span_slope.h"
#include "scene/state.h"

// A vertex fills one 16-byte group (N is at most 7), written and copied in
// one piece: the sort and the edge slopes read it back 8 and 16 bytes at a
// time, and a load that spans several smaller stores waits until they have
// all completed, at every corner of every face.
template <int N>
struct alignas(16) SetupVertex {
  static_assert(N >= 1 && N <= 7);
  int16_t y;
  int16_t q[N];  // q[0] = x
};

namespace edge_walk_detail {
#if defined(__SSE2__)
// y and the quantities in the eight 16-bit lanes of one register, zeros after.
template <class... Q>
inline __m128i PackVertexLanes(int16_t y, Q... q) {
  if constexpr (sizeof...(Q) < 7)
    return PackVertexLanes(y, q..., int16_t{0});
  else
    return _mm_setr_epi16(y, q...);
}
#endif
}  // namespace edge_walk_detail

// A filler's vertex entry: row y, then its N quantities in its own order.
template <int N, class... Q>
inline void PutSetupVertex(SetupVertex<N>& out, int16_t y, Q... q) {
  static_assert(sizeof...(Q) == N);
#if defined(__SSE2__)
  _mm_store_si128(reinterpret_cast<__m128i*>(&out), edge_walk_detail::PackVertexLanes(y, static_cast<int16_t>(q)...));
#else
  out = {y, {static_cast<int16_t>(q)...}};
#endif
}

// The quantities of a walk in whole groups of four lanes: the edges step
// four at a time, and the span slopes are taken four at a time from them.
template <int N>
constexpr int kQuantityLanes = (N + 3) / 4 * 4;

// The values of one edge (or span end) at the current row, in fixed point;
// the lanes past N hold zeros.
template <int N>
struct EdgeValues {
  alignas(16) int32_t q[kQuantityLanes<N>];  // q[0] = x in 24.8
};

// Rows first..end-1: the part of the screen one worker draws. A face walked
// within a band draws exactly the rows of the whole walk that lie in it.
struct RowBand {
  int32_t first;
  int32_t end;
};
constexpr RowBand kAllRows{0, kScreenHeight};

// A span after steps 1 to 7: `count` pixels from column `left` (clipped),
// value[i] at the first pixel and step[i] per pixel, for i >= 1.
template <int N>
struct SpanSetup {
  int32_t row;
  int32_t left;
  int32_t count;
  int32_t value[N];
  int32_t step[N];
};

// Whether a whole group of `lanes` pixels from offset k of a span stays
// inside its row. A group's lanes past the span's end are loaded and stored
// back unchanged; the next row may be another worker's.
template <int N>
inline bool GroupFitsRow(const SpanSetup<N>& s, int32_t k, int32_t lanes) {
  return s.left + k + lanes <= kScreenWidth;
}

// The common rule: exact signed 24.8 entry, truncating edge and span slopes,
// exact clip advance. Fillers derive from it and override what differs.
struct DefaultFillRule {
  static int32_t Enter(int /*i*/, int16_t v) { return EnterFixed(v, kFrac24_8); }
  // The value a span end hands over (the Gouraud span drops its colours' fractions).
  static int32_t SpanEntry(int /*i*/, int32_t q) { return q; }
  static int32_t EdgeSlope(int /*i*/, int16_t delta, int16_t dy) { return TruncatingSlope(delta, dy, kFrac24_8); }
  static int32_t SpanSlope(int /*i*/, int32_t left, int32_t right, int16_t width) {
    return TruncatingSpanSlope(left, right, width);
  }
  static int32_t ClipAdvance(int /*i*/, int32_t value, int32_t step, int32_t n) { return AdvanceFixed(value, step, n); }
};

#if ORBIS_SPAN_SLOPE_LANES
// Quantities first..first+3 of a span end (first a multiple of four).
template <int N>
inline __m128i QuantityLanes(const EdgeValues<N>& e, int first) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(e.q + first));
}

// Four lanes into slopes first..first+3 (those that exist).
template <int N>
inline void StoreQuantityLanes(int32_t step[N], int first, __m128i lanes) {
  const int count = N - first;
  if (count >= 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(step + first), lanes);
    return;
  }
  if (count >= 2) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(step + first), lanes);
    if (count == 3) step[first + 2] = _mm_cvtsi128_si32(_mm_unpackhi_epi64(lanes, lanes));
    return;
  }
  step[first] = _mm_cvtsi128_si32(lanes);
}

// DefaultFillRule's edge slopes of four 16-bit differences, lane by lane.
inline __m128i TruncatingEdgeSlopes4(__m128i delta, int16_t dy) {
  return ReciprocalSpanSlopes4(_mm_setzero_si128(), _mm_slli_epi32(delta, kFrac24_8), dy);
}

// A rule's SpanSlopes where every quantity steps by the reciprocal form
// (quantity 0's lane is computed and then overwritten).
template <int N>
inline void ReciprocalSpanSlopesOf(const EdgeValues<N>& left, const EdgeValues<N>& right, int16_t width,
                                   int32_t step[N]) {
  for (int first = 0; first < N; first += 4)
    StoreQuantityLanes<N>(step, first,
                          ReciprocalSpanSlopes4(QuantityLanes(left, first), QuantityLanes(right, first), width));
}
#endif

// The common rule with every span slope by reciprocal: the same quotients as
// the truncating division (span_slope.h), without a division per quantity.
template <int N>
struct ReciprocalSlopeRule : DefaultFillRule {
  static int32_t SpanSlope(int /*i*/, int32_t left, int32_t right, int16_t width) {
    return ReciprocalSpanSlope(left, right, width);
  }
#if ORBIS_SPAN_SLOPE_LANES
  static __m128i EdgeSlopeLanes(int /*first*/, __m128i delta, int16_t dy) { return TruncatingEdgeSlopes4(delta, dy); }
  static void SpanSlopes(const EdgeValues<N>& left, const EdgeValues<N>& right, int16_t width, int32_t step[N]) {
    ReciprocalSpanSlopesOf(left, right, width, step);
  }
#endif
};

// Sort by row in this fixed order, which decides where equal rows end up:
// swap 0,1 if y0 > y1; then if y1 > y2 swap 1,2 and start over. Only strict inequality swaps, so vertices on one
// row keep their face order.
template <int N>
inline void SortByRow(SetupVertex<N> v[3]) {
  for (;;) {
    if (v[0].y > v[1].y) {
      const SetupVertex<N> t = v[0];
      v[0] = v[1];
      v[1] = t;
    }
    if (v[1].y > v[2].y) {
      const SetupVertex<N> t = v[1];
      v[1] = v[2];
      v[2] = t;
      continue;
    }
    return;
  }
}

// No test for the right or bottom side: the span setup drops those rows and columns.
template <int N>
inline bool IsTriviallyRejected(const SetupVertex<N> v[3]) {
  return (v[0].q[0] < 0 && v[1].q[0] < 0 && v[2].q[0] < 0) || (v[0].y < 0 && v[1].y < 0 && v[2].y < 0);
}

namespace edge_walk_detail {

// Per-row slopes of an edge, zero in the lanes past N.
template <int N>
struct EdgeSlopes {
  alignas(16) int32_t q[kQuantityLanes<N>];
};

// Values computed one by one into place, by whole lanes where they are read
// in lanes: a lane load right after scalar stores to the same place waits
// for them, which small faces would pay at every edge.
template <int N, bool kInLanes>
inline void StoreValues(const int32_t (&value)[kQuantityLanes<N>], int32_t out[kQuantityLanes<N>]) {
#if ORBIS_SPAN_SLOPE_LANES
  if constexpr (kInLanes) {
    for (int first = 0; first < N; first += 4)
      _mm_store_si128(reinterpret_cast<__m128i*>(out + first),
                      _mm_setr_epi32(value[first], value[first + 1], value[first + 2], value[first + 3]));
    return;
  }
#endif
#pragma GCC unroll 8
  for (int i = 0; i < kQuantityLanes<N>; ++i) out[i] = value[i];
}

#if ORBIS_SPAN_SLOPE_LANES
// The 16-bit differences b - a of quantities first..first+3, in 32-bit
// lanes (zeros past N): taken in 16-bit lanes, where they wrap as
// WrapSub16 does, then widened with their sign.
template <int N>
inline __m128i DifferenceLanes(const SetupVertex<N>& a, const SetupVertex<N>& b, int first) {
  const int count = N - first;
  // Only the quantities that exist are read.
  const auto load = [first, count](const SetupVertex<N>& v) {
    if (count >= 4) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v.q + first));
    if (count == 1) return _mm_cvtsi32_si128(static_cast<uint16_t>(v.q[first]));
    int32_t two;
    std::memcpy(&two, v.q + first, sizeof two);
    const __m128i lanes = _mm_cvtsi32_si128(two);
    return count == 3 ? _mm_insert_epi16(lanes, v.q[first + 2], 2) : lanes;
  };
  const __m128i difference = _mm_sub_epi16(load(b), load(a));
  return _mm_srai_epi32(_mm_unpacklo_epi16(difference, difference), 16);
}
#endif

template <int N, class Rule, bool kInLanes>
inline void SlopesOf(const SetupVertex<N>& a, const SetupVertex<N>& b, EdgeSlopes<N>& slope) {
  const int16_t dy = WrapSub16(b.y, a.y);
#if ORBIS_SPAN_SLOPE_LANES
  // A rule may give its edge slopes four at a time: EdgeSlopeLanes(first,
  // differences, dy) for quantities first..first+3 (a zero difference past N
  // gives a zero slope). It must give what EdgeSlope gives.
  if constexpr (kInLanes && requires { Rule::EdgeSlopeLanes(0, __m128i{}, dy); }) {
#pragma GCC unroll 4
    for (int first = 0; first < N; first += 4)
      _mm_store_si128(reinterpret_cast<__m128i*>(slope.q + first),
                      dy == 0 ? _mm_setzero_si128() : Rule::EdgeSlopeLanes(first, DifferenceLanes(a, b, first), dy));
    return;
  }
#endif
  int32_t value[kQuantityLanes<N>];
#pragma GCC unroll 8
  for (int i = 0; i < kQuantityLanes<N>; ++i)
    value[i] = dy == 0 || i >= N ? 0 : Rule::EdgeSlope(i, WrapSub16(b.q[i], a.q[i]), dy);
  StoreValues<N, kInLanes>(value, slope.q);
}

// An edge from vertex v, `rows` steps down: the same wrapped sum the
// stepping makes.
template <int N, class Rule, bool kInLanes>
inline void StartEdge(const SetupVertex<N>& v, const EdgeSlopes<N>& slope, int32_t rows, EdgeValues<N>& e) {
  int32_t value[kQuantityLanes<N>];
#pragma GCC unroll 8
  for (int i = 0; i < kQuantityLanes<N>; ++i)
    value[i] = i < N ? AdvanceFixed(Rule::Enter(i, v.q[i]), slope.q[i], rows) : 0;
  StoreValues<N, kInLanes>(value, e.q);
}

// In lanes where the span slopes are taken in lanes (a lane load right
// after scalar stores to the same place would wait for them); elsewhere the
// values stay in scalar registers.
template <int N, bool kInLanes>
inline void StepOnce(EdgeValues<N>& e, const EdgeSlopes<N>& slope) {
#if ORBIS_SPAN_SLOPE_LANES
  if constexpr (kInLanes) {
    // Lane additions wrap as WrapAdd32 does.
    for (int first = 0; first < N; first += 4) {
      __m128i* const lanes = reinterpret_cast<__m128i*>(e.q + first);
      const __m128i step = _mm_load_si128(reinterpret_cast<const __m128i*>(slope.q + first));
      _mm_store_si128(lanes, _mm_add_epi32(_mm_load_si128(lanes), step));
    }
    return;
  }
#endif
#pragma GCC unroll 8
  for (int i = 0; i < N; ++i) e.q[i] = WrapAdd32(e.q[i], slope.q[i]);
}

// Whether a rule takes all its span slopes at once, from lanes.
template <int N, class Rule>
constexpr bool kTakesSlopeLanes = requires(const EdgeValues<N>& e, int32_t step[N]) {
  Rule::SpanSlopes(e, e, int16_t{}, step);
};

}  // namespace edge_walk_detail

// Steps 3 to 7 on sorted vertices: calls span(row, longEnd, shortEnd) for
// every row from y0 up to but not including y2 that lies in the band.
// Rows above it are skipped in closed form (the exact sum of the slopes the
// stepping would have added) and the walk stops at its last row; the spans
// it hands over are those of the full walk.
template <int N, class Rule, class SpanFn>
inline void WalkEdges(const SetupVertex<N> v[3], RowBand band, SpanFn&& span) {
  using namespace edge_walk_detail;
  constexpr bool kInLanes = kTakesSlopeLanes<N, Rule>;
  EdgeSlopes<N> slope01, slope02, slope12;
  SlopesOf<N, Rule, kInLanes>(v[0], v[1], slope01);
  SlopesOf<N, Rule, kInLanes>(v[0], v[2], slope02);
  SlopesOf<N, Rule, kInLanes>(v[1], v[2], slope12);

  const int32_t y0 = v[0].y, y1 = v[1].y, y2 = v[2].y;
  EdgeValues<N> longEdge, shortEdge;

  // Upper half: short edge 0 -> 1.
  int32_t y = y0 < band.first ? band.first : y0;
  const int32_t upperEnd = y1 < band.end ? y1 : band.end;
  if (y < upperEnd) {
    StartEdge<N, Rule, kInLanes>(v[0], slope02, y - y0, longEdge);
    StartEdge<N, Rule, kInLanes>(v[0], slope01, y - y0, shortEdge);
    for (; y < upperEnd; ++y) {
      span(y, longEdge, shortEdge);
      StepOnce<N, kInLanes>(longEdge, slope02);
      StepOnce<N, kInLanes>(shortEdge, slope01);
    }
  }

  // Lower half: the short edge restarts exactly at vertex 1, whatever the
  // stepping had reached; the long edge is never restarted.
  const int32_t lowerStart = y1 < band.first ? band.first : y1;
  const int32_t lowerEnd = y2 < band.end ? y2 : band.end;
  if (lowerStart < lowerEnd) {
    StartEdge<N, Rule, kInLanes>(v[0], slope02, lowerStart - y0, longEdge);
    StartEdge<N, Rule, kInLanes>(v[1], slope12, lowerStart - y1, shortEdge);
    for (y = lowerStart; y < lowerEnd; ++y) {
      span(y, longEdge, shortEdge);
      StepOnce<N, kInLanes>(longEdge, slope02);
      StepOnce<N, kInLanes>(shortEdge, slope12);
    }
  }
}

// Span steps 1 to 7. Returns false when the row draws nothing. `a` is the
// long-edge end, `b` the short-edge end; either may be the left one.
template <int N, class Rule>
inline bool SetupSpan(int32_t row, const EdgeValues<N>& a, const EdgeValues<N>& b, SpanSetup<N>& s) {
  if (row < 0 || row >= kScreenHeight) return false;
  const int32_t xa = FloorFixed(a.q[0]);
  const int32_t xb = FloorFixed(b.q[0]);
  if (xa == xb) return false;
  const bool aIsLeft = xa < xb;
  const EdgeValues<N>& left = aIsLeft ? a : b;
  const EdgeValues<N>& right = aIsLeft ? b : a;
  int32_t xLeft = aIsLeft ? xa : xb;
  int32_t xRight = aIsLeft ? xb : xa;
  if (xLeft >= kScreenWidth || xRight <= 0) return false;

  // The width of the unclipped span, as a 16-bit difference.
  const int16_t width = WrapSub16(xRight, xLeft);
#if ORBIS_SPAN_SLOPE_LANES
  if constexpr (edge_walk_detail::kTakesSlopeLanes<N, Rule>) {
    // (Such a rule's span entry keeps the edge values; quantity 0's are
    // overwritten below. Whole lanes are copied: a load across two lane
    // stores of the stepping would wait for both.)
    Rule::SpanSlopes(left, right, width, s.step);
    for (int first = 0; first < N; first += 4) StoreQuantityLanes<N>(s.value, first, QuantityLanes(left, first));
  } else
#endif
  {
    // With x and depth alone, each end's values are picked one by one, not
    // the end itself: the walk's edges then stay in registers rather than be
    // stored at every row for a pick by address. (With more quantities that
    // measured slower: the registers are short.)
    constexpr bool kPickValues = N <= 2;
#pragma GCC unroll 8
    for (int i = 1; i < N; ++i) {
      const int32_t leftQ = kPickValues ? (aIsLeft ? a.q[i] : b.q[i]) : left.q[i];
      const int32_t rightQ = kPickValues ? (aIsLeft ? b.q[i] : a.q[i]) : right.q[i];
      const int32_t leftValue = Rule::SpanEntry(i, leftQ);
      s.step[i] = Rule::SpanSlope(i, leftValue, Rule::SpanEntry(i, rightQ), width);
      s.value[i] = leftValue;
    }
  }
  if (xLeft < 0) {
#pragma GCC unroll 8
    for (int i = 1; i < N; ++i) s.value[i] = Rule::ClipAdvance(i, s.value[i], s.step[i], -xLeft);
    xLeft = 0;
  }
  if (xRight > kScreenWidth) xRight = kScreenWidth;
  s.row = row;
  s.left = xLeft;
  s.count = xRight - xLeft;
  s.value[0] = xLeft;
  s.step[0] = 1;
  return true;
}
