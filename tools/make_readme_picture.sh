#!/usr/bin/env bash
# Draws the eight render modes at one frame with orbis-render and tiles them,
# labelled, into docs/modes.png (two rows of four, half size).
# Usage: tools/make_readme_picture.sh [BUILD_DIR] [FRAME] [KEYS]
#   BUILD_DIR  a build holding orbis-render (default build/release)
#   FRAME      frame counter 0..255 (default 24: turned far enough that the
#              three lobes separate)
#   KEYS       keys handled before drawing (default: keypad minus seven times,
#              scale 10 -> about 2.1, so the whole knot shows; at the start-up
#              scale the tube overfills the window)
# Needs ImageMagick's montage (tools/install_deps.sh installs it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
frame=${2:-24}
keys=${3:-subtract,subtract,subtract,subtract,subtract,subtract,subtract}
render=$build/orbis-render
[ -x "$render" ] || { echo "no orbis-render in $build: build it first" >&2; exit 1; }
command -v montage >/dev/null || { echo "montage (ImageMagick) is missing" >&2; exit 1; }

names=("flat" "Gouraud" "spot light map" "embossed spot light"
       "stripes" "stripes x Gouraud" "stripes x spot light" "stripes x embossed spot")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tiles=()
for mode in 0 1 2 3 4 5 6 7; do
  "$render" --keys "$keys" --mode "$mode" --frame "$frame" --out "$work/mode_$mode.png"
  tiles+=(-label "$mode: ${names[$mode]}" "$work/mode_$mode.png")
done

mkdir -p "$root/docs"
# -strip drops the time stamps, so the same frames give the same file.
montage "${tiles[@]}" -tile 4x2 -geometry 400x225+3+3 -background '#202020' \
        -fill white -font DejaVu-Sans -pointsize 15 -strip "PNG24:$root/docs/modes.png"
echo "wrote $root/docs/modes.png (frame $frame, keys $keys)"
