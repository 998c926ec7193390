#!/usr/bin/env bash
# End-to-end checks of the window programs on private Xvfb displays:
#   run_e2e.sh LINUX_BUILD_DIR [WIN32_BUILD_DIR]
# LINUX_BUILD_DIR holds orbis and orbis-render; WIN32_BUILD_DIR holds orbis.exe
# (and orbis-render.exe, if built), which run under Wine in a fresh prefix
# whose desktop a small holder (wine_desktop.c, built with MinGW) keeps open.
# Needs Xvfb, xdotool, python3, the X11 headers (libx11-dev) and, for the
# Windows programs, wine with wine32.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
linux=$(cd "$1" && pwd)
args=(--render "$linux/orbis-render" --linux "$linux/orbis")
if [ $# -ge 2 ]; then
  args+=(--win32 "$(cd "$2" && pwd)/orbis.exe")
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/orbis-e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT
c++ -O2 -std=c++17 -o "$work/x11-probe" "$here/x11_probe.cpp" -lX11
status=0
# What the programs and scripts say on a terminal (needs no display).
python3 "$here/messages_test.py" --build "$linux" --tools "$here/../../tools" --work "$work" || status=1
python3 "$here/orbis_e2e.py" --probe "$work/x11-probe" --work "$work" "${args[@]}" || status=1
# The same keys with every frame on the main thread alone (the default shares them).
python3 "$here/orbis_e2e.py" --probe "$work/x11-probe" --work "$work" "${args[@]}" \
  --program-arg=--threads --program-arg=1 || status=1
# Pointer storms, Alt keys, --fps, the command line, memory and DPI.
python3 "$here/desktop_test.py" --probe "$work/x11-probe" --work "$work" "${args[@]}" || status=1
# A user's model (orbis FILE.3ds), from the sample files (tools/lib/samples.sh).
. "$here/../../tools/lib/samples.sh"
python3 "$here/user_mesh_test.py" --probe "$work/x11-probe" --work "$work" \
  --samples "$orbis_samples" "${args[@]}" || status=1
# The headless renderer's file rules under Wine, once the Windows build has it.
if [ $# -ge 2 ]; then
  bash "$here/wine_output_files.sh" "$2" || status=1
fi
exit $status
