#pragma once
// What the plain filler models share ahead of the walk: the vertices sorted
// by row the way the fillers sort them, and the whole-triangle rejection.
#include <utility>

namespace model_walk {

// Sorts v by y (equal rows keep their order, as the fillers' swaps do) and
// says whether the triangle is trivially off the screen. xOf(vertex) gives
// the column, wherever the model keeps it.
template <class V, class XOf>
bool SortAndReject(V v[3], XOf xOf) {
  for (;;) {
    if (v[0].y > v[1].y) std::swap(v[0], v[1]);
    if (v[1].y > v[2].y) {
      std::swap(v[1], v[2]);
      continue;
    }
    break;
  }
  return (xOf(v[0]) < 0 && xOf(v[1]) < 0 && xOf(v[2]) < 0) || (v[0].y < 0 && v[1].y < 0 && v[2].y < 0);
}

}  // namespace model_walk
