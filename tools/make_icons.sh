#!/usr/bin/env bash
# Makes the program's icons (the desktop entry's and the web page's) from one
# of our own frames: the embossed style at frame 24, six steps zoomed out,
# the knot's square cut from the middle of the window.
#   bash tools/make_icons.sh BUILD_DIR      (needs ImageMagick's convert)
set -euo pipefail
build=${1:?usage: make_icons.sh BUILD_DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/orbis-render" --keys subtract,subtract,subtract,subtract,subtract,subtract \
  --mode 3 --frame 24 --out "$work/frame.png"
for size in 256 48 32; do
  convert "$work/frame.png" -crop 450x450+160+0 +repage -resize "${size}x$size" -strip \
    "$root/assets/icons/orbis-$size.png"
done
