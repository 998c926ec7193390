#!/usr/bin/env bash
# Builds the Linux program and starts it. Arguments are passed to the program,
# from the caller's own folder, so a model's relative file name still names it.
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
  cmake --build --preset release -j "$(nproc)" --target orbis
)
exec "$root/build/release/orbis" "$@"
