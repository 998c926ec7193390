#!/usr/bin/env bash
# Builds the peer's programs under OUT/src (this folder may be read-only):
#   build.sh OUT
# Stops with one line naming what to install when the GL or zlib headers are missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$1"
missing=()
for h in EGL/egl.h GL/glcorearb.h zlib.h; do
    printf '#include <%s>\n' "$h" | cc -E -x c - >/dev/null 2>&1 || missing+=("$h")
done
if ((${#missing[@]})); then
    echo "peer: missing headers ${missing[*]}; install them: bash tools/install_deps.sh --peer (or apt-get install libegl-dev libgl-dev libopengl-dev zlib1g-dev libegl-mesa0 libgl1-mesa-dri)" >&2
    exit 1
fi
mkdir -p "$out/src"
cp "$here"/Makefile "$here"/*.c "$here"/*.h "$out/src/"
make -s -C "$out/src" all >&2
