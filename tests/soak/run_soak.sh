#!/usr/bin/env bash
# Soak of the headless core: orbis-soak (tests/soak/soak_core.cpp) under
# AddressSanitizer + UndefinedBehaviorSanitizer and under valgrind memcheck.
#
#   bash tests/soak/run_soak.sh --short    4 x 2,500 frames (ASan+UBSan, and the same
#                                          streams in the -O2 build: same checksums),
#                                          valgrind 150 and 400 frames, then the window
#                                          programs of build/release and build/win32 (if
#                                          built; or $ORBIS_SHELL_BUILD, $ORBIS_WIN32_BUILD)
#                                          under 20 s key storms (run_shell_soak.sh)
#   bash tests/soak/run_soak.sh --long     8 x 125,000 frames = 1,000,000 (seeds 1..8,
#                                          in parallel), valgrind 3,000 frames
#   options: --chunks N --frames-per-chunk N --valgrind-frames N
#            --asan-build DIR --plain-build DIR (configured builds; default: those of the
#            sanitize and release presets, build/sanitize and build/release)
#
# Both builds draw on worker pools, of 3 and 5 threads: the same checksum
# then also says the thread counts drew the same bits.
# Chunk k uses seed k (the short form seeds 1, 4, 7 and 8: within 2,500
# frames 4 reaches scale infinity, 7 and 8 the floor 2^-148); a chunk's
# figures are one line of orbis-soak output.
# Each chunk fails on any sanitizer report, on any allocation after start-up
# or on resident memory that grows. Valgrind must report no error, and its
# count of heap allocations must be the same after 150 and after 400 frames
# (valgrind runs press TAB more often: 60 in 10,000 frames instead of 5).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)

short=0
mode=custom
seeds=""
chunks=4
per_chunk=2500
vg_frames=400
asan=""
plain=""
while [ $# -gt 0 ]; do
  case "$1" in
    --short) chunks=4; per_chunk=2500; vg_frames=400; short=1; mode=short; seeds="1 4 7 8" ;;
    --long) chunks=8; per_chunk=125000; vg_frames=3000; mode=long ;;
    --chunks) chunks=$2; shift ;;
    --frames-per-chunk) per_chunk=$2; shift ;;
    --valgrind-frames) vg_frames=$2; shift ;;
    --asan-build) asan=$2; shift ;;
    --plain-build) plain=$2; shift ;;
    *) echo "usage: $0 [--short | --long] [--chunks N] [--frames-per-chunk N] [--valgrind-frames N]" \
            "[--asan-build DIR] [--plain-build DIR]" >&2; exit 2 ;;
  esac
  shift
done

# The sanitize and release presets' builds unless other directories are named.
build_soak() {  # preset, directory or ""
  if [ -z "$2" ]; then
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" -j4 --target orbis-soak >/dev/null
  else
    cmake --build "$2" -j4 --target orbis-soak >/dev/null
  fi
}
build_soak sanitize "$asan"
build_soak release "$plain"
asan=${asan:-build/sanitize}
plain=${plain:-build/release}

out=$root/build/soak-logs/$mode  # a short run does not wipe the logs of a long one
rm -rf "$out"
mkdir -p "$out"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "soak: $chunks chunk(s) x $per_chunk frames, ASan+UBSan ($asan) and plain ($plain)"
[ -n "$seeds" ] || seeds=$(seq 1 "$chunks")
pids=()
for k in $seeds; do
  "$asan/tests/soak/orbis-soak" --frames "$per_chunk" --seed "$k" --threads 3 >"$out/asan-$k.log" 2>&1 &
  pids+=("$!")
  "$plain/tests/soak/orbis-soak" --frames "$per_chunk" --seed "$k" --threads 5 >"$out/plain-$k.log" 2>&1 &
  pids+=("$!")
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
for k in $seeds; do
  echo "  seed $k asan:  $(tail -1 "$out/asan-$k.log")"
  a=$(grep -o 'checksum [0-9a-f]*' "$out/asan-$k.log" || echo "asan none")
  b=$(grep -o 'checksum [0-9a-f]*' "$out/plain-$k.log" || echo "plain none")
  if [ "$a" != "$b" ]; then
    echo "  seed $k: the -O2 build drew other bits ($b, asan $a)"
    tail -3 "$out/plain-$k.log"
    status=1
  fi
done
if [ "$status" != 0 ]; then
  grep -l -E "ERROR|runtime error|FAIL" "$out"/*.log | while read -r f; do echo "== $f"; head -30 "$f"; done
  echo "soak: FAILED (logs in $out)"
  exit 1
fi

if command -v valgrind >/dev/null; then
  allocs=()
  for n in 150 "$vg_frames"; do
    log=$out/valgrind-$n.log
    valgrind --tool=memcheck --error-exitcode=3 --leak-check=full --errors-for-leak-kinds=definite \
      "$plain/tests/soak/orbis-soak" --frames "$n" --seed 7 --tabs-per-10000 60 --threads 2 >"$log" 2>&1 || {
        echo "soak: valgrind reported errors after $n frames"; grep -E "==[0-9]+==" "$log" | head -40; exit 1; }
    allocs+=("$(grep -o 'total heap usage: [0-9,]* allocs' "$log" | tr -dc 0-9)")
    echo "  valgrind $n frames: $(grep -o 'ERROR SUMMARY: [0-9]* errors' "$log"), $(grep -o 'total heap usage: .*' "$log")"
  done
  if [ "${allocs[0]}" != "${allocs[1]}" ]; then
    echo "soak: heap allocations grow with the frame count (${allocs[0]} vs ${allocs[1]})"
    exit 1
  fi
fi

# The window programs, when this tree's builds hold them.
linux_dir=${ORBIS_SHELL_BUILD:-build/release}
win32_dir=${ORBIS_WIN32_BUILD:-build/win32}
if [ "$short" = 1 ] && [ -x "$linux_dir/orbis" ]; then
  win32=()
  [ -f "$win32_dir/orbis.exe" ] && command -v wine >/dev/null && win32=("$win32_dir")
  bash tests/soak/run_shell_soak.sh --seconds 20 "$linux_dir" "${win32[@]}"
fi
echo "soak: passed"
