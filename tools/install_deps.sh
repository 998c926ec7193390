#!/usr/bin/env bash
# Installs what building and testing Orbis needs on Debian 12. Safe to run again.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# With --run: only what building and starting the Linux program needs; with
# --web: what building and serving the web page needs; with --peer: what
# building orbis-render and the yardstick (bench/peer, Mesa's llvmpipe) needs.
# help2man writes the man pages from the programs' --help at build time.
case ${1:-} in
  ""|--run|--web|--peer) ;;
  --help|-h)
    echo "usage: install_deps.sh [--run | --web | --peer]
Installs the Debian 12 packages that building and testing Orbis needs (with
--run: building and starting the Linux program; with --web: building and
serving the web page; with --peer: building orbis-render and the llvmpipe
yardstick). Uses sudo when not run as root; safe to run again."
    exit 0 ;;
  *) echo "install_deps.sh: unknown option '$1' (see --help)" >&2; exit 2 ;;
esac
packages=(build-essential cmake ninja-build pkg-config libpng-dev libsdl2-dev
          libgtest-dev libbenchmark-dev help2man)
# emscripten's tools need Debian's acorn (found through NODE_PATH).
web_packages=(emscripten node-acorn python3)
peer_packages=(libegl-dev libgl-dev libopengl-dev zlib1g-dev libegl-mesa0 libgl1-mesa-dri)
if [ "${1:-}" = "--web" ]; then
  packages=(cmake ninja-build "${web_packages[@]}")
elif [ "${1:-}" = "--peer" ]; then
  packages+=("${peer_packages[@]}")
elif [ "${1:-}" != "--run" ]; then
  packages+=("${peer_packages[@]}")
  # The page's tests drive headless Chromium with Selenium.
  packages+=("${web_packages[@]}" chromium chromium-driver python3-selenium)
  # g++-multilib lets the reader's fuzzer run as a 32-bit program too, where
  # size_t is as narrow as in the Windows build, and builds the 32-bit
  # orbis-render that qemu-user runs as processors without SSE4.1 or AVX2.
  packages+=(libgmock-dev clang libclang-rt-14-dev valgrind g++-multilib python3
             xvfb xdotool x11-utils imagemagick
             g++-mingw-w64-i686 mingw-w64-i686-dev wine wine32
             qemu-user file)
  # The install and package checks read the man pages, the desktop entry and
  # the Debian package, and unpack the Windows zip.
  packages+=(man-db desktop-file-utils lintian unzip)
  # tools/check_format.sh: the layout of the sources, by one pinned version.
  packages+=(clang-format-14)
  # The ARM build: clang for aarch64 with Debian's cross C++ library (its
  # g++-aarch64-linux-gnu cannot be installed beside g++-multilib), SIMDe
  # for the NEON lanes, and the arm64 libraries the programs link with.
  packages+=(libstdc++-12-dev-arm64-cross binutils-aarch64-linux-gnu libsimde-dev
             libsdl2-dev:arm64 libpng-dev:arm64 libgtest-dev:arm64)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi

# wine32 runs the 32-bit Windows build; it needs the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
if [[ " ${missing[*]} " == *":arm64 "* ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $SUDO dpkg --add-architecture arm64
fi
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}"
