#!/usr/bin/env bash
# Coverage-guided fuzzing of the program's two doors for outside input (key
# presses and 3DS files) and of every triangle filler, with libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer (clang 14).
#
#   bash tests/fuzz/run_fuzz.sh --short          every target 25 s on the committed
#                                                corpus (the test command)
#   bash tests/fuzz/run_fuzz.sh --long           every target 30 min, 2 jobs each (all at once)
#   bash tests/fuzz/run_fuzz.sh --seconds N [--jobs J] [--target fuzz-frame]
#
# The committed corpus (tests/fuzz/corpus/<target>) is only read; what a run
# finds goes to build/fuzz/work/<target>, crashes to build/fuzz/artifacts.
# Add --merge to fold a run's finds back into the committed corpus (minimised).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
. "$root/tools/lib/samples.sh"
build=${ORBIS_FUZZ_BUILD:-$root/build/fuzz}  # another directory lets a long run go on while you rebuild

seconds=25
jobs=1
merge=0
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --short) seconds=25; jobs=1 ;;
    --long) seconds=1800; jobs=2 ;;
    --seconds) seconds=$2; shift ;;
    --jobs) jobs=$2; shift ;;
    --target) only=$2; shift ;;
    --merge) merge=1 ;;
    *) echo "usage: $0 [--short | --long | --seconds N] [--jobs J] [--target NAME] [--merge]" >&2; exit 2 ;;
  esac
  shift
done

# The builds are the fuzz and fuzz32 presets (CMakePresets.json); -B points
# one elsewhere.
cmake --preset fuzz -B "$build" >/dev/null
targets=$(cd "$root/tests/fuzz" && ls fuzz_*.cpp | sed 's/\.cpp$//; s/_/-/g')
targets="$targets fuzz-mesh-reader-32"
[ -n "$only" ] && targets=$only
# shellcheck disable=SC2046
cmake --build "$build" -j4 --target $(echo "$targets" | tr ' ' '\n' | grep -v -- '-32$' || true)

# The reader once more as a 32-bit program, where size_t has 32 bits as in
# the Windows build, so that no sum of a position and a length may wrap.
# Needs the 32-bit C++ libraries (g++-multilib); skipped without them.
build32=${build}32  # build/fuzz32 beside build/fuzz
if echo "$targets" | grep -q -- 'fuzz-mesh-reader-32'; then
  if cmake --preset fuzz32 -B "$build32" >"$build/fuzz32.log" 2>&1 &&
     cmake --build "$build32" -j4 --target fuzz-mesh-reader >>"$build/fuzz32.log" 2>&1; then
    :
  else
    echo "fuzz-mesh-reader-32: skipped, no 32-bit build (install g++-multilib; see $build/fuzz32.log)"
    targets=$(echo "$targets" | tr ' ' '\n' | grep -v -- '-32$' | tr '\n' ' ')
  fi
fi
# Where a target's program is.
program_of() {
  case "$1" in
    *-32) echo "$build32/tests/fuzz/${1%-32}" ;;
    *) echo "$build/tests/fuzz/$1" ;;
  esac
}

# Limits per target: a largest input and a time after which one input counts as a hang.
max_len() {
  case "$1" in
    fuzz-mesh-reader* | fuzz-mesh-frame) echo 65536 ;;
    fuzz-fillers) echo 784 ;;
    *) echo 4096 ;;
  esac
}
timeout_for() {
  case "$1" in
    fuzz-frame | fuzz-mesh-frame) echo 20 ;;
    *) echo 5 ;;
  esac
}
# Seeds beyond the committed corpus: the embedded knot and the sample files.
extra_seeds() {
  case "$1" in
    fuzz-mesh-reader* | fuzz-mesh-frame)
      echo "$root/assets"
      [ -d "$orbis_samples" ] && echo "$orbis_samples"
      ;;
  esac
  return 0
}

mkdir -p "$build/artifacts"
pids=()
for t in $targets; do
  work=$build/work/$t
  corpus=$root/tests/fuzz/corpus/${t%-32}  # the 32-bit reader shares the reader's corpus
  logs=$build/logs/$t
  rm -rf "$logs"
  mkdir -p "$work" "$corpus" "$logs"
  # Whole files first, untruncated: every seed must give a result.
  seeds=$(extra_seeds "$t" | while read -r d; do find "$d" -maxdepth 1 -type f; done)
  if [ -n "$seeds" ]; then
    # shellcheck disable=SC2086
    "$(program_of "$t")" $seeds >"$logs/seeds.log" 2>&1 || { cat "$logs/seeds.log"; exit 1; }
  fi
  # shellcheck disable=SC2046
  (cd "$logs" && "$(program_of "$t")" "$work" "$corpus" $(extra_seeds "$t") \
     -max_total_time="$seconds" -timeout="$(timeout_for "$t")" -max_len="$(max_len "$t")" \
     -rss_limit_mb=3072 -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" \
     $([ "$jobs" -gt 1 ] && echo "-jobs=$jobs -workers=$jobs") >"$logs/main.log" 2>&1) &
  pids+=("$!:$t")
done

status=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*}
  t=${entry#*:}
  logs=$build/logs/$t
  if wait "$pid"; then
    execs=$(cat "$logs"/*.log | grep -a "stat::number_of_executed_units" | awk '{s+=$2} END {print s+0}')
    last=$(cat "$logs"/*.log | grep -a -o -E "cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[0-9a-zA-Z]+" | \
           sort -t' ' -k2,2n -k4,4n | tail -1)
    echo "$t: passed, $seconds s x $jobs job(s), $execs executions; largest $last"
  else
    echo "$t: FAILED, see $logs and $build/artifacts/$t-*"
    cat "$logs"/*.log | grep -a -E "ERROR|SUMMARY|runtime error|Test unit written|deadly" | head -20 || true
    status=1
  fi
done

if [ "$merge" = 1 ] && [ "$status" = 0 ]; then
  for t in $(echo "$targets" | tr ' ' '\n' | grep -v -- '-32$'); do
    "$build/tests/fuzz/$t" -merge=1 -max_len="$(max_len "$t")" "$root/tests/fuzz/corpus/$t" \
      "$build/work/$t" >"$build/logs/$t.merge.log" 2>&1
  done
fi
[ "$status" = 0 ] || exit 1
