#!/usr/bin/env bash
# Makes the program's icons (the desktop entry's and the web page's) from one
# of our own frames: the embossed style at frame 24, six steps zoomed out,
# the knot's square cut from the middle of the window.
#   bash tools/make_icons.sh BUILD_DIR      (needs ImageMagick's convert)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/lib/script_help.sh"
answer_help make_icons.sh "usage: make_icons.sh BUILD_DIR
Draws assets/icons/orbis-{256,48,32}.png with BUILD_DIR/orbis-render: the embossed
style at frame 24, six steps zoomed out, the knot's square. Needs ImageMagick." "$@"
if [ $# -ne 1 ]; then
  echo "make_icons.sh: give the BUILD_DIR holding orbis-render (see --help)" >&2
  exit 2
fi
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/orbis-render" --keys subtract,subtract,subtract,subtract,subtract,subtract \
  --mode 3 --frame 24 --out "$work/frame.png"
for size in 256 48 32; do
  convert "$work/frame.png" -crop 450x450+160+0 +repage -resize "${size}x$size" -strip \
    "$root/assets/icons/orbis-$size.png"
done
