#!/usr/bin/env bash
# Every build must draw the same bits: renders a set of states with the
# orbis-render of each build directory given and compares colour and depth.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 BUILD_DIR BUILD_DIR..." >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$(dirname "$0")/frame_states.sh"
# Users' models too, placed at load, when the sample folder is there (its
# path must hold no space: the states are split into words).
. "$(dirname "$0")/../../tools/lib/samples.sh"
if [ -f "$orbis_samples/skull.3ds" ]; then
  states+=("--frame 140 --mesh $orbis_samples/skull.3ds" "--frame 31 --keys add,add --mesh $orbis_samples/house.3ds")
fi
checked=0
for mode in 0 1 2 3 4 5 6 7; do
  for i in "${!states[@]}"; do
    ref=""
    for dir in "$@"; do
      out="$work/$(basename "$dir")"
      # shellcheck disable=SC2086
      "$dir/orbis-render" --mode "$mode" ${states[$i]} --out "$out.bgra" --depth-out "$out.depth"
      sum=$(cat "$out.bgra" "$out.depth" | sha256sum | cut -d' ' -f1)
      if [ -z "$ref" ]; then
        ref=$sum
      elif [ "$sum" != "$ref" ]; then
        echo "FAIL: mode $mode state '${states[$i]}': $dir differs from $1" >&2
        exit 1
      fi
    done
    checked=$((checked + 1))
  done
done
echo "same bits: $checked states x $# builds"
