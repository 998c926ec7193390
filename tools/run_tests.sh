#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds every configuration
# (-O2, -O0, ASan+UBSan, the Win32 cross build, a 32-bit Linux
# orbis-render, the ARM64 cross build), runs the unit tests in each (the
# ARM ones under qemu, the threaded ones under ThreadSanitizer too), checks
# that the builds draw the same bits (the Windows one under Wine, the
# 32-bit one under qemu as older processors, the ARM one under qemu) and that
# the 32-bit programs keep to their baseline, then runs the end-to-end
# checks (the installed and packaged programs among them), a short yardstick
# table, a fresh clone's build and tests, and the fuzz and soak checks.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. tools/lib/script_help.sh
answer_help run_tests.sh "usage: run_tests.sh
Installs what is missing, builds every configuration and runs every check
(about 20 minutes on 15 cores). Takes no arguments." "$@"
if [ $# -ne 0 ]; then
  echo "run_tests.sh: takes no arguments, not '$1' (see --help)" >&2
  exit 2
fi
# Here a missing sample folder fails the run instead of skipping what needs it.
export ORBIS_REQUIRE_SAMPLES=1
. tools/lib/samples.sh

bash tools/install_deps.sh

echo "=== includes follow the folder layers"
python3 tools/check_layers.py
echo "=== sources follow .clang-format"
bash tools/check_format.sh

jobs=$(nproc)
for preset in release debug sanitize; do
  echo "=== build: $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done
echo "=== build: portable (extended precision without the x87 unit)"
cmake --preset portable >/dev/null
cmake --build --preset portable -j "$jobs"
echo "=== build: web (WebAssembly)"
# Debian's emscripten finds Debian's acorn only through NODE_PATH.
NODE_PATH=/usr/share/nodejs emcmake cmake --preset web >/dev/null
NODE_PATH=/usr/share/nodejs cmake --build --preset web -j "$jobs"
for preset in win32 linux32 arm64; do
  echo "=== build: $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

for preset in release debug sanitize; do
  echo "=== unit tests: $preset"
  ctest --preset "$preset" -j "$jobs" --label-exclude e2e
done

# The map reference there is the slow integer form throughout; the digests
# below compare its maps with the x87 build's for many TAB seeds instead.
echo "=== unit tests: portable"
ctest --preset portable -j "$jobs" --label-exclude e2e -E 'FastMapsEqualReferenceForManyTabSeeds'

# Under qemu-aarch64. Left out: the slow integer map reference over many TAB
# seeds (7 minutes emulated); the digests below compare the ARM build's maps
# with the native ones for those seeds instead.
echo "=== unit tests: arm64 (under qemu-aarch64)"
ctest --preset arm64 -j "$jobs" --label-exclude e2e -E 'FastMapsEqualReferenceForManyTabSeeds'

# The thread checker on the tests that share frames among worker threads
# (the preset's filter picks them): a data race fails even where the
# picture came out right.
echo "=== build: tsan"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
echo "=== unit tests: tsan"
TSAN_OPTIONS=halt_on_error=1 ctest --preset tsan -j "$jobs"

echo "=== same bits in every build"
bash tests/consistency/compare_builds.sh build/release build/debug build/sanitize build/portable
bash tests/consistency/compare_digests.sh build/release build/portable build/web build/arm64
echo "=== same bits under Wine, every frame"
bash tests/consistency/compare_wine.sh build/release build/win32
echo "=== the run-time choice of pixel loops under qemu"
bash tests/consistency/compare_qemu.sh build/release build/linux32
echo "=== the ARM build draws the same bits under qemu-aarch64"
bash tests/consistency/compare_arm64.sh build/release build/arm64
echo "=== the 32-bit programs keep to their baseline"
python3 tests/consistency/check_baseline.py build/win32/orbis.exe build/win32/orbis-render.exe build/linux32/orbis-render

if [ -f tests/e2e/run_e2e.sh ]; then
  echo "=== end-to-end"
  bash tests/e2e/run_e2e.sh build/release build/win32
fi

echo "=== install, the Debian package and the Windows zip"
bash tests/e2e/package_test.sh build/release build/win32

echo "=== the web page in headless Chromium"
/usr/bin/python3 tests/e2e/web_test.py --render build/release/orbis-render --site build/web \
  --samples "$orbis_samples"

echo "=== the yardstick: a few frames beside llvmpipe, and the peer's own checks"
bash tests/e2e/yardstick_smoke.sh
echo "=== a fresh clone builds and passes its unit tests with nothing beside it"
bash tests/e2e/fresh_clone.sh

echo "=== fuzzing (short)"
bash tests/fuzz/run_fuzz.sh --short
echo "=== soak (short): the core under the sanitizers and valgrind, the window programs under key storms"
bash tests/soak/run_soak.sh --short
echo "=== all checks passed"
