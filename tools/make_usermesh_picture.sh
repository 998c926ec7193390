#!/usr/bin/env bash
# Draws a model from a 3DS file, as orbis FILE.3ds frames it, in four render
# modes with orbis-render --mesh and tiles them, labelled, into
# docs/usermesh.png (two rows of two, half size).
# Usage: tools/make_usermesh_picture.sh [BUILD_DIR] [FILE.3ds] [FRAME]
#   BUILD_DIR  a build holding orbis-render (default build/release)
#   FILE.3ds   the model (default: skull.3ds of the sample files: ORBIS_SAMPLES, or
#              the checkout's samples/; see tools/lib/samples.sh)
#   FRAME      frame counter 0..255 (default 56: the skull seen from its side)
# Needs ImageMagick's montage (tools/install_deps.sh installs it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/lib/script_help.sh"
answer_help make_usermesh_picture.sh "usage: make_usermesh_picture.sh [BUILD_DIR] [FILE.3ds] [FRAME]
Draws FILE.3ds (default: skull.3ds of the sample files, ORBIS_SAMPLES) in four
render modes with BUILD_DIR/orbis-render (default build/release) at FRAME
(default 56) and tiles them, labelled, into docs/usermesh.png. Needs ImageMagick." "$@"
build=${1:-$root/build/release}
. "$root/tools/lib/samples.sh"
model=${2:-$orbis_samples/skull.3ds}
frame=${3:-56}
if [ ! -f "$model" ]; then
  echo "no model at $model: name a FILE.3ds, or set ORBIS_SAMPLES to the folder holding skull.3ds" >&2
  exit 2
fi
. "$root/tools/lib/mode_picture.sh"
mode_picture "$build" "$root/docs/usermesh.png" 2x2 "0 1 3 6" --mesh "$model" --frame "$frame"
echo "wrote $root/docs/usermesh.png ($(basename "$model"), frame $frame)"
