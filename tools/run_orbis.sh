#!/usr/bin/env bash
# Builds every program of the release preset (orbis, orbis-render, make-torus
# and the other tools, the tests and benchmarks) and starts the window
# program. Arguments are passed to it, from the caller's own folder, so a
# model's relative file name still names it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Only a first --help is the script's: anything else is the program's to judge.
case ${1:-} in
  --help|-h)
    echo "usage: run_orbis.sh [--fps N] [--threads N] [FILE.3ds]
Builds the Linux program (build/release) and starts it with these arguments,
which are orbis's (build/release/orbis --help lists them)."
    exit 0 ;;
esac
(
  cd "$root"
  bash tools/install_deps.sh --run
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)"
)
exec "$root/build/release/orbis" "$@"
