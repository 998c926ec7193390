#!/usr/bin/env bash
# Draws a model from a 3DS file, as orbis FILE.3ds frames it, in four render
# modes with orbis-render --mesh and tiles them, labelled, into
# docs/usermesh.png (two rows of two, half size).
# Usage: tools/make_usermesh_picture.sh [BUILD_DIR] [FILE.3ds] [FRAME]
#   BUILD_DIR  a build holding orbis-render (default build/release)
#   FILE.3ds   the model (default: skull.3ds of the sample files beside the checkout)
#   FRAME      frame counter 0..255 (default 140: the skull seen from its side)
# Needs ImageMagick's montage (tools/install_deps.sh installs it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
model=${2:-$root/../shared/samples/3ds/skull.3ds}
frame=${3:-140}
render=$build/orbis-render
[ -x "$render" ] || { echo "no orbis-render in $build: build it first" >&2; exit 1; }
command -v montage >/dev/null || { echo "montage (ImageMagick) is missing" >&2; exit 1; }

names=("flat" "Gouraud" "spot light map" "embossed spot light"
       "stripes" "stripes x Gouraud" "stripes x spot light" "stripes x embossed spot")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tiles=()
for mode in 0 1 3 6; do
  "$render" --mesh "$model" --mode "$mode" --frame "$frame" --out "$work/mode_$mode.png"
  tiles+=(-label "$mode: ${names[$mode]}" "$work/mode_$mode.png")
done

mkdir -p "$root/docs"
# -strip drops the time stamps, so the same frames give the same file.
montage "${tiles[@]}" -tile 2x2 -geometry 400x225+3+3 -background '#202020' \
        -fill white -font DejaVu-Sans -pointsize 15 -strip "PNG24:$root/docs/usermesh.png"
echo "wrote $root/docs/usermesh.png ($(basename "$model"), frame $frame)"
