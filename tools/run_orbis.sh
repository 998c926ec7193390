#!/usr/bin/env bash
# Builds the Linux program and starts it. Arguments are passed to the program,
# from the caller's own folder, so a model's relative file name still names it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
(
  cd "$root"
  bash tools/install_deps.sh --run
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)" --target orbis
)
exec "$root/build/release/orbis" "$@"
