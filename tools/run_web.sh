#!/usr/bin/env bash
# Builds the web page (the core as WebAssembly, through Debian's emscripten)
# and serves it from this machine. Nothing is fetched from the network.
set -euo pipefail
usage="usage: run_web.sh [--port N]
Builds the web page (build/web) and serves it at http://127.0.0.1:N/ (default
port 8000) until Ctrl+C, cross-origin isolated, so that it draws on every
core. A bare N is taken as the port too."
port=8000
while [ $# -gt 0 ]; do
  case $1 in
    --help|-h) echo "$usage"; exit 0 ;;
    --port)
      [ $# -ge 2 ] || { echo "run_web.sh: --port needs a value" >&2; exit 2; }
      port=$2; shift 2 ;;
    -*) echo "run_web.sh: unknown option '$1' (see --help)" >&2; exit 2 ;;
    *) port=$1; shift ;;
  esac
done
if ! [[ $port =~ ^[0-9]{1,5}$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
  echo "run_web.sh: the port is a whole number from 1 to 65535, not '$port'" >&2
  exit 2
fi
# Asked before the build and again just before serving, as the server binds
# (reusing a port whose last connections are still closing), so a busy port
# gives this one line and not the server's traceback.
refuse_busy_port() {
  [ -x /usr/bin/python3 ] || return 0  # not yet installed: asked after the build
  local why
  if ! why=$(/usr/bin/python3 -c 'import errno, socket, sys
with socket.socket() as s:
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        s.bind(("127.0.0.1", int(sys.argv[1])))
    except OSError as error:
        print("in use" if error.errno == errno.EADDRINUSE else error.strerror)
        sys.exit(1)' "$port"); then
    if [ "$why" = "in use" ]; then
      echo "run_web.sh: port $port is in use; choose another with --port N" >&2
    else
      echo "run_web.sh: cannot serve on port $port ($why); choose another with --port N" >&2
    fi
    exit 1
  fi
}
cd "$(dirname "$0")/.."
refuse_busy_port
bash tools/install_deps.sh --web
# Debian's emscripten runs its JavaScript tools with the machine's Node.js,
# which finds Debian's acorn only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs
emcmake cmake --preset web >/dev/null
cmake --build --preset web
refuse_busy_port
echo "Orbis in a web page: open http://127.0.0.1:$port/ (Ctrl+C stops the server)"
# Python's file server, with the two headers that isolate the page: only
# then does the browser give it the shared memory that threads need (the
# page falls back to one thread without them).
exec /usr/bin/python3 -c 'import functools, http.server, sys
class Isolated(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()
handler = functools.partial(Isolated, directory="build/web")
http.server.test(HandlerClass=handler, ServerClass=http.server.ThreadingHTTPServer, port=int(sys.argv[1]), bind="127.0.0.1")' "$port"
