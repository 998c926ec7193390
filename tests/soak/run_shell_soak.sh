#!/usr/bin/env bash
# Key-storm soak of the window programs on private Xvfb displays
# (tests/soak/shell_soak.py):
#   run_shell_soak.sh [--seconds N] [--seed S] LINUX_BUILD_DIR [WIN32_BUILD_DIR]
# LINUX_BUILD_DIR holds orbis (the SDL window), WIN32_BUILD_DIR orbis.exe, run
# under Wine in a fresh prefix. The short form (run_soak.sh --short) storms
# each program for 20 s; the long form is --seconds 300.
# Needs Xvfb, xdotool, python3, the X11 headers and, for Windows, wine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=20
seed=1
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || { echo "usage: $0 [--seconds N] [--seed S] LINUX_BUILD_DIR [WIN32_BUILD_DIR]" >&2; exit 2; }
args=(--linux "$(cd "$1" && pwd)/orbis")
if [ $# -ge 2 ]; then
  args+=(--win32 "$(cd "$2" && pwd)/orbis.exe")
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/orbis-shell-soak.XXXXXX")
trap 'rm -rf "$work"' EXIT
c++ -O2 -std=c++17 -o "$work/x11-probe" "$here/../e2e/x11_probe.cpp" -lX11
PYTHONDONTWRITEBYTECODE=1 python3 "$here/shell_soak.py" --probe "$work/x11-probe" --work "$work" --seconds "$seconds" \
  --seed "$seed" "${args[@]}"
