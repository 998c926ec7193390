#!/usr/bin/env bash
# Builds every program of the release preset (orbis, orbis-render, make-torus
# and the other tools, the tests and benchmarks) and starts the window
# program. Arguments are passed to it, from the caller's own folder, so a
# model's relative file name still names it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
(
  cd "$root"
  bash tools/install_deps.sh --run
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)"
)
exec "$root/build/release/orbis" "$@"
