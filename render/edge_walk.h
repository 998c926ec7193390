#pragma once
// The triangle setup and span setup every filler shares: sort, reject,
// slopes, upper half, lower half; then per row: row test, order, reject,
// per-pixel slopes, clip. A filler supplies a small rule (how its values
// enter fixed point and how each slope is formed) and its own pixel loop.
//
// Quantity 0 is always the edge x (24.8); quantities 1..N-1 are the filler's
// attributes in its own order.
#include <cstdint>

#include "render/fixed_point.h"
#include "scene/state.h"

template <int N>
struct SetupVertex {
  int16_t y;
  int16_t q[N];  // q[0] = x
};

// The values of one edge (or span end) at the current row, in fixed point.
template <int N>
struct EdgeValues {
  int32_t q[N];  // q[0] = x in 24.8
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
  static int32_t EdgeSlope(int /*i*/, int16_t delta, int16_t dy) {
    return TruncatingSlope(delta, dy, kFrac24_8);
  }
  static int32_t SpanSlope(int /*i*/, int32_t left, int32_t right, int16_t width) {
    return TruncatingSpanSlope(left, right, width);
  }
  static int32_t ClipAdvance(int /*i*/, int32_t value, int32_t step, int32_t n) {
    return AdvanceFixed(value, step, n);
  }
};

// Sort by row exactly as the original: swap 0,1 if y0 > y1; then if y1 > y2
// swap 1,2 and start over. Only strict inequality swaps, so vertices on one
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

template <int N, class Rule>
inline void EdgeSlopes(const SetupVertex<N>& a, const SetupVertex<N>& b, int32_t slope[N]) {
  const int16_t dy = WrapSub16(b.y, a.y);
#pragma GCC unroll 8
  for (int i = 0; i < N; ++i)
    slope[i] = dy == 0 ? 0 : Rule::EdgeSlope(i, WrapSub16(b.q[i], a.q[i]), dy);
}

template <int N, class Rule>
inline void EnterVertex(const SetupVertex<N>& v, EdgeValues<N>& e) {
#pragma GCC unroll 8
  for (int i = 0; i < N; ++i) e.q[i] = Rule::Enter(i, v.q[i]);
}

// Values `rows` steps down an edge: the same wrapped sum the stepping makes.
template <int N>
inline void StepDown(EdgeValues<N>& e, const int32_t slope[N], int32_t rows) {
#pragma GCC unroll 8
  for (int i = 0; i < N; ++i) e.q[i] = AdvanceFixed(e.q[i], slope[i], rows);
}

template <int N>
inline void StepOnce(EdgeValues<N>& e, const int32_t slope[N]) {
#pragma GCC unroll 8
  for (int i = 0; i < N; ++i) e.q[i] = WrapAdd32(e.q[i], slope[i]);
}

}  // namespace edge_walk_detail

// Steps 3 to 7 on sorted vertices: calls span(row, longEnd, shortEnd) for
// every row from y0 up to but not including y2 that lies in the band.
// Rows above it are skipped in closed form (the exact sum of the slopes the
// stepping would have added) and the walk stops at its last row; the spans
// it hands over are those of the full walk.
template <int N, class Rule, class SpanFn>
inline void WalkEdges(const SetupVertex<N> v[3], RowBand band, SpanFn&& span) {
  using namespace edge_walk_detail;
  int32_t slope01[N], slope02[N], slope12[N];
  EdgeSlopes<N, Rule>(v[0], v[1], slope01);
  EdgeSlopes<N, Rule>(v[0], v[2], slope02);
  EdgeSlopes<N, Rule>(v[1], v[2], slope12);

  const int32_t y0 = v[0].y, y1 = v[1].y, y2 = v[2].y;
  EdgeValues<N> longEdge, shortEdge;
  EnterVertex<N, Rule>(v[0], longEdge);

  // Upper half: short edge 0 -> 1.
  int32_t y = y0 < band.first ? band.first : y0;
  const int32_t upperEnd = y1 < band.end ? y1 : band.end;
  if (y < upperEnd) {
    EnterVertex<N, Rule>(v[0], shortEdge);
    StepDown(longEdge, slope02, y - y0);
    StepDown(shortEdge, slope01, y - y0);
    for (; y < upperEnd; ++y) {
      span(y, longEdge, shortEdge);
      StepOnce(longEdge, slope02);
      StepOnce(shortEdge, slope01);
    }
  }

  // Lower half: the short edge restarts exactly at vertex 1, whatever the
  // stepping had reached; the long edge is never restarted.
  const int32_t lowerStart = y1 < band.first ? band.first : y1;
  const int32_t lowerEnd = y2 < band.end ? y2 : band.end;
  if (lowerStart < lowerEnd) {
    EnterVertex<N, Rule>(v[0], longEdge);
    StepDown(longEdge, slope02, lowerStart - y0);
    EnterVertex<N, Rule>(v[1], shortEdge);
    StepDown(shortEdge, slope12, lowerStart - y1);
    for (y = lowerStart; y < lowerEnd; ++y) {
      span(y, longEdge, shortEdge);
      StepOnce(longEdge, slope02);
      StepOnce(shortEdge, slope12);
    }
  }
}

template <int N, class Rule, class SpanFn>
inline void WalkEdges(const SetupVertex<N> v[3], SpanFn&& span) {
  WalkEdges<N, Rule>(v, kAllRows, span);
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
#pragma GCC unroll 8
  for (int i = 1; i < N; ++i) {
    const int32_t leftValue = Rule::SpanEntry(i, left.q[i]);
    s.step[i] = Rule::SpanSlope(i, leftValue, Rule::SpanEntry(i, right.q[i]), width);
    s.value[i] = leftValue;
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
