#!/usr/bin/env bash
# Builds the web page (the core as WebAssembly, through Debian's emscripten)
# and serves it from this machine:  bash tools/run_web.sh [PORT]
# Then open the address it prints. Nothing is fetched from the network.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install_deps.sh --web
# Debian's emscripten runs its JavaScript tools with the machine's Node.js,
# which finds Debian's acorn only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs
emcmake cmake --preset web >/dev/null
cmake --build --preset web
port=${1:-8000}
echo "Orbis in a web page: open http://127.0.0.1:$port/ (Ctrl+C stops the server)"
exec /usr/bin/python3 -m http.server --bind 127.0.0.1 --directory build/web "$port"
