#!/usr/bin/env bash
# The Windows build draws the same bits as the Linux one: orbis-render.exe
# under Wine and the Linux orbis-render draw all 256 frames of every mode,
# at the start-up zoom and after zoom and TAB keys, and every frame's colour
# and depth buffers are compared by hash.
#   usage: compare_wine.sh LINUX_BUILD_DIR WIN32_BUILD_DIR
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 LINUX_BUILD_DIR WIN32_BUILD_DIR" >&2; exit 2; }
linux=$(realpath "$1")/orbis-render
windows=$(realpath "$2")/orbis-render.exe
for program in "$linux" "$windows"; do
  [ -x "$program" ] || { echo "FAIL: no $program" >&2; exit 1; }
done

# A turn's buffers take 460 MB: kept in memory where there is a tmpfs.
scratch=/dev/shm
[ -d "$scratch" ] && [ -w "$scratch" ] || scratch=${TMPDIR:-/tmp}
work=$(mktemp -d "$scratch/orbis-wine.XXXXXX")
trap 'rm -rf "$work"' EXIT
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

states=(
  ""
  "--keys add,add,add"
  "--keys tab:0x5E0A,subtract,subtract"
  "--keys subtract,subtract,subtract,subtract,subtract,subtract,subtract,subtract,subtract,subtract"
)

# One turn of one program into $work/$1: the hash of every frame's colour and depth, in frame order.
draw_turn() {
  local name=$1
  shift
  mkdir "$work/$name"
  "$@" --out "$work/$name/%03d.bgra" --depth-out "$work/$name/%03d.depth" >/dev/null
  (cd "$work/$name" && sha256sum ./*.bgra ./*.depth) > "$work/$name.sums"
  rm -rf "${work:?}/$name"
}

compared=0
for state in "${states[@]}"; do
  for mode in 0 1 2 3 4 5 6 7; do
    # shellcheck disable=SC2086
    draw_turn linux "$linux" --mode "$mode" --frame all $state &
    # shellcheck disable=SC2086
    draw_turn windows wine "$windows" --mode "$mode" --frame all $state
    wait $!
    [ "$(wc -l < "$work/linux.sums")" -eq 512 ] || { echo "FAIL: the Linux build drew no full turn" >&2; exit 1; }
    if ! cmp -s "$work/linux.sums" "$work/windows.sums"; then
      first=$(diff "$work/linux.sums" "$work/windows.sums" | grep -m1 '^>' | sed 's/.*\.\///')
      echo "FAIL: mode $mode state '${state:-start-up}': the Windows build differs first in $first" >&2
      exit 1
    fi
    compared=$((compared + 256))
  done
done
echo "same bits under Wine: $compared frames (${#states[@]} states x 8 modes x 256 frames)"
