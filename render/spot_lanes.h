#pragma once
// The texel reads of modes 3, 6 and 7 for a group of L::kCount pixels (L a
// lane set, render/lanes4.h): lane k holds the values the scalar rule gives
// its pixel, and every texel index is reduced to its image first, so no
// read leaves an image whatever the interpolated values are.
#include <cstdint>

#include "render/spot_fill.h"
#include "render/texel_address.h"

// Where the texel positions of one group lie in a 512 x 512 image: row and
// column of each (from the wrapped linear index), as offsets from the lowest
// row and column of its first and last lane. Along a span the texture
// position moves by less than a texel per pixel as a rule, so most groups
// fall within two neighbouring rows and a few columns; then plain row loads
// and lane picks replace the reads lane by lane. Whether a group fits is
// checked on every lane, so the choice never changes a value.
template <class L>
struct TexelWindow {
  int32_t firstRow, firstColumn;
  typename L::I32 column;     // offset from firstColumn
  typename L::I32 secondRow;  // all ones in lanes on firstRow + 1
  bool fitsNoise;             // every lane within 14 columns and two rows, rows 2..508
  bool fitsTexels;            // every lane within as many columns as lanes and two rows, rows 0..509
};

// The widest column offset of a window whose noise neighbours a 16-byte row
// load covers (c - 1 .. c + 1 from one byte before the first column).
constexpr int32_t kNoiseWindowColumns = 14;

template <class L>
TexelWindow<L> FindWindow(typename L::I32 index) {
  using V = typename L::I32;
  const int32_t first = L::FirstLane(index), last = L::LastLane(index);
  const int32_t firstColumn = static_cast<int32_t>(static_cast<uint32_t>(first) & kMapColumnMask);
  const int32_t lastColumn = static_cast<int32_t>(static_cast<uint32_t>(last) & kMapColumnMask);
  TexelWindow<L> w;
  w.firstRow = (first < last ? first : last) >> kMapRowShift;
  w.firstColumn = firstColumn < lastColumn ? firstColumn : lastColumn;
  w.column = L::Sub(L::And(index, L::Splat(kMapColumnMask)), L::Splat(w.firstColumn));
  const V row = L::Sub(L::template ShiftRightLogical<kMapRowShift>(index), L::Splat(w.firstRow));
  w.secondRow = L::Equal(row, L::Splat(1));
  // Unsigned offsets: a lane left of or above the first one is far out.
  const V twoRows = L::AtMostUnsigned(row, L::Splat(1));
  const auto allWithin = [&](int32_t columns) {
    const V inside = L::And(twoRows, L::AtMostUnsigned(w.column, L::Splat(columns - 1)));
    return L::LaneBits(inside) == (1 << L::kCount) - 1;
  };
  w.fitsNoise = w.firstRow >= 2 && w.firstRow <= kMapSize - 4 && allWithin(kNoiseWindowColumns);
  w.fitsTexels = w.firstRow <= kMapSize - 3 && allWithin(L::kCount);
  return w;
}

// Texels at the window's positions: one load per row, lanes picked.
template <class L>
typename L::I32 WindowTexels(const Image32& image, const TexelWindow<L>& w) {
  const uint32_t* first = image.texels + w.firstRow * kMapSize + w.firstColumn;
  return L::Select(w.secondRow, L::PickTexels(first + kMapSize, w.column), L::PickTexels(first, w.column));
}

// Texels at wrapped indices: from the window where the group fits it.
template <class L>
typename L::I32 StripeTexels(const Image32& image, typename L::I32 index, const TexelWindow<L>& w) {
  if (w.fitsTexels) return WindowTexels(image, w);
  return L::ReadTexels(image, index);
}

// The noise slopes at the window's centres: 16 bytes from each of the four
// rows around the centres' two, bytes picked per lane.
template <class L>
void WindowSlopes(const Image8& noise, const TexelWindow<L>& w, typename L::I32& gx, typename L::I32& gy) {
  using V = typename L::I32;
  const uint8_t* rowAbove = noise.texels + (w.firstRow - 1) * kMapSize + w.firstColumn - 1;
  const V r0 = L::SixteenBytes(rowAbove), r1 = L::SixteenBytes(rowAbove + kMapSize);
  const V r2 = L::SixteenBytes(rowAbove + 2 * kMapSize), r3 = L::SixteenBytes(rowAbove + 3 * kMapSize);
  // Byte picks: c - 1 into byte 0 and c + 1 into byte 1; c alone for the
  // rows above and below; 0x80 clears the other bytes.
  const V across = L::Or(L::Or(w.column, L::template ShiftLeft<8>(L::Add(w.column, L::Splat(2)))),
                         L::Splat(static_cast<int32_t>(0x80800000u)));
  const V down = L::Or(L::Add(w.column, L::Splat(1)), L::Splat(static_cast<int32_t>(0x80808000u)));
  const V pair = L::Select(w.secondRow, L::PickBytes(r2, across), L::PickBytes(r1, across));
  const V up = L::Select(w.secondRow, L::PickBytes(r1, down), L::PickBytes(r0, down));
  const V under = L::Select(w.secondRow, L::PickBytes(r3, down), L::PickBytes(r2, down));
  gx = L::Sub(L::And(pair, L::Splat(0xFF)), L::template ShiftRightLogical<8>(pair));
  gy = L::Sub(up, under);
}

// The scalar lookup for the lanes set in `redo`, the others kept from
// `texels`. (The quantities come by value: a pointer to the loop's lanes
// would keep them in memory.)
template <class L>
typename L::I32 BumpSpotTexelsByLane(int redo, typename L::I32 uLanes, typename L::I32 vLanes, typename L::I32 mxLanes,
                                     typename L::I32 myLanes, typename L::I32 texels, const Image8& noise,
                                     const Image32& spotMap) {
  int32_t u[L::kCount], v[L::kCount], mx[L::kCount], my[L::kCount], out[L::kCount];
  L::Store(u, uLanes);
  L::Store(v, vLanes);
  L::Store(mx, mxLanes);
  L::Store(my, myLanes);
  L::Store(out, texels);
  for (int k = 0; k < L::kCount; ++k)
    if ((redo >> k) & 1) out[k] = static_cast<int32_t>(BumpSpotTexel(u[k], v[k], mx[k], my[k], noise, spotMap));
  return L::Load(out);
}

// The same for the few lanes a gather could not read, out of the way of
// the group's own code (flattened for the reason fill_lanes.h gives).
template <class L>
[[gnu::noinline, gnu::cold, gnu::flatten]] typename L::I32 RedoNearEnd(int redo, typename L::I32 u, typename L::I32 v,
                                                                       typename L::I32 mx, typename L::I32 my,
                                                                       typename L::I32 texels, const Image8& noise,
                                                                       const Image32& spotMap) {
  return BumpSpotTexelsByLane<L>(redo, u, v, mx, my, texels, noise, spotMap);
}

// The noise slopes through gathers, for groups that do not fit a window.
// One 4-byte read at c - 1 brings both horizontal neighbours (its bytes 0
// and 2); the vertical ones come from two more reads. A read starting
// within 3 bytes of the image's end would run past it, and the one at c - 1
// would miss the wrap to byte 0: those lanes (the last texels of the noise)
// are read clamped and reported in the result, to be redone by the scalar
// lookup.
template <class L>
int GatherSlopes(const Image8& noise, typename L::I32 centre, typename L::I32 active, typename L::I32& gx,
                 typename L::I32& gy) {
  using V = typename L::I32;
  const V wrap = L::Splat(static_cast<int32_t>(kTexelIndexMask));
  const V left = L::And(L::Sub(centre, L::Splat(1)), wrap);
  const V above = L::And(L::Sub(centre, L::Splat(kMapSize)), wrap);
  const V below = L::And(L::Add(centre, L::Splat(kMapSize)), wrap);
  // Indices are below 2^18, so the signed compare is the unsigned one.
  const V lastStart = L::Splat(kMapTexels - 4);
  const V nearEnd =
      L::Or(L::LessThan(lastStart, left), L::Or(L::LessThan(lastStart, above), L::LessThan(lastStart, below)));
  const V row = L::GatherWords(noise.texels, L::MinUnsigned(left, lastStart), active);
  const V up = L::GatherWords(noise.texels, L::MinUnsigned(above, lastStart), active);
  const V down = L::GatherWords(noise.texels, L::MinUnsigned(below, lastStart), active);
  const V byte = L::Splat(0xFF);
  gx = L::Sub(L::And(row, byte), L::And(L::template ShiftRightLogical<16>(row), byte));
  gy = L::Sub(L::And(up, byte), L::And(down, byte));
  return L::LaneBits(L::And(nearEnd, active));
}

// BumpSpotTexel for a group whose noise centres are `centre` (wrapped), with
// the window `w`, for the lanes in `pass`. Where the group does not fit the
// window the slopes come from gathers where the lane set has them, else the
// whole lookup goes lane by lane.
template <class L>
typename L::I32 BumpSpotTexels(const typename L::I32* q, typename L::I32 centre, const TexelWindow<L>& w,
                               typename L::I32 pass, const Image8& noise, const Image32& spotMap) {
  using V = typename L::I32;
  V gx, gy;
  int redo = 0;
  if (w.fitsNoise) {
    WindowSlopes(noise, w, gx, gy);
  } else if constexpr (L::kGathers) {
    redo = GatherSlopes<L>(noise, centre, pass, gx, gy);
  } else {
    return BumpSpotTexelsByLane<L>((1 << L::kCount) - 1, q[kSpotU], q[kSpotV], q[kSpotMx], q[kSpotMy], L::Zero(), noise,
                                   spotMap);
  }
  const V mx = q[kSpotMx], my = q[kSpotMy];
  const V column = L::Add(gx, L::template ShiftRightArith<kFrac24_8>(mx));
  const V mapRow = L::Add(gy, L::template ShiftRightArith<kFrac24_8>(my));
  // Inside the map when no bit above the ninth is set in either; a negative
  // mx or my is black whatever the slope adds.
  const V inside = L::Equal(L::And(L::Or(column, mapRow), L::Splat(~(kMapSize - 1))), L::Zero());
  const V negative = L::LessThan(L::Or(mx, my), L::Zero());
  const V lit = L::AndNot(negative, inside);
  // (Unlit lanes read a wrapped index and are then cleared.)
  const V index = L::And(L::Add(L::template ShiftLeft<kMapRowShift>(mapRow), column),
                         L::Splat(static_cast<int32_t>(kTexelIndexMask)));
  const V texels = L::And(L::ReadTexels(spotMap, index), lit);
  if (redo != 0) return RedoNearEnd<L>(redo, q[kSpotU], q[kSpotV], mx, my, texels, noise, spotMap);
  return texels;
}
