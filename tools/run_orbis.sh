#!/usr/bin/env bash
# Builds the Linux program and starts it. Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install_deps.sh --run
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target orbis
exec build/release/orbis "$@"
