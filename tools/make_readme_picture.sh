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
. "$root/tools/lib/script_help.sh"
answer_help make_readme_picture.sh "usage: make_readme_picture.sh [BUILD_DIR] [FRAME] [KEYS]
Draws the eight render modes with BUILD_DIR/orbis-render (default build/release) at
FRAME (default 24) after KEYS (orbis-render --keys; default keypad minus seven
times) and tiles them, labelled, into docs/modes.png. Needs ImageMagick." "$@"
build=${1:-$root/build/release}
frame=${2:-24}
keys=${3:-subtract,subtract,subtract,subtract,subtract,subtract,subtract}
. "$root/tools/lib/mode_picture.sh"
mode_picture "$build" "$root/docs/modes.png" 4x2 "0 1 2 3 4 5 6 7" --keys "$keys" --frame "$frame"
echo "wrote $root/docs/modes.png (frame $frame, keys $keys)"
