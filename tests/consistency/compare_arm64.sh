#!/usr/bin/env bash
# The ARM build draws the bits of the native one: its orbis-render runs
# under qemu-aarch64 and must write the same colour and depth buffers as the
# native x86-64 build in every mode, for several states of the knot and for
# sample models, on one and on three threads, by the scalar pixel loops and
# by the NEON ones. The forms it lacks (SSE4.1 and AVX2 by name) are refused.
#   usage: compare_arm64.sh NATIVE_BUILD_DIR ARM64_BUILD_DIR
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 NATIVE_BUILD_DIR ARM64_BUILD_DIR" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../tools/lib/samples.sh"
native=$(realpath "$1")/orbis-render
arm=$(realpath "$2")/orbis-render
command -v qemu-aarch64 >/dev/null || { echo "FAIL: qemu-aarch64 is missing (qemu-user)" >&2; exit 1; }
file -L "$arm" | grep -q 'ARM aarch64' || { echo "FAIL: $arm is not an aarch64 program" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$here/frame_states.sh"
# A small, a middling and the largest sample: hard edges, many small faces.
models=(plane.3ds gun.3ds geosphere.3DS)
forms=(scalar neon)
threads=(1 3)

for refused in sse41 avx2; do
  status=0
  qemu-aarch64 "$arm" --span-form "$refused" --out "$work/x.bgra" 2>"$work/err" || status=$?
  if [ "$status" -ne 2 ] || [ -e "$work/x.bgra" ]; then
    echo "FAIL: the ARM build gives status $status for --span-form $refused, not the refusal (2)" >&2
    exit 1
  fi
done

# One case per line: a name for the files, then orbis-render's arguments.
cases=()
for mode in 0 1 2 3 4 5 6 7; do
  for s in "${!states[@]}"; do cases+=("knot$s-m$mode --mode $mode ${states[$s]}"); done
  for model in "${models[@]}"; do
    cases+=("${model%.*}-m$mode --mode $mode --frame 40 --keys add --mesh $orbis_samples/$model")
  done
done

# The native buffers first, then the emulated runs spread over the cores.
for entry in "${cases[@]}"; do
  read -r name args <<<"$entry"
  # shellcheck disable=SC2086
  "$native" $args --out "$work/$name.n.bgra" --depth-out "$work/$name.n.depth"
done

compare_one() {  # NAME FORM THREADS ARGS...
  local name=$1 form=$2 count=$3
  shift 3
  local out="$work/$name.$form.$count"
  qemu-aarch64 "$arm" "$@" --span-form "$form" --threads "$count" --out "$out.bgra" --depth-out "$out.depth"
  if ! cmp -s "$work/$name.n.bgra" "$out.bgra" || ! cmp -s "$work/$name.n.depth" "$out.depth"; then
    echo "FAIL: $name ($*), $form, $count threads: the ARM build draws other bits" >&2
    return 1
  fi
  rm -f "$out.bgra" "$out.depth"
}

jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
pids=()
runs=0
for entry in "${cases[@]}"; do
  read -r name args <<<"$entry"
  for form in "${forms[@]}"; do
    for count in "${threads[@]}"; do
      # shellcheck disable=SC2086
      compare_one "$name" "$form" "$count" $args &
      pids+=($!)
      runs=$((runs + 1))
      if [ ${#pids[@]} -ge "$jobs" ]; then
        wait "${pids[0]}" || { echo "FAIL: see above" >&2; exit 1; }
        pids=("${pids[@]:1}")
      fi
    done
  done
done
for pid in "${pids[@]}"; do wait "$pid" || { echo "FAIL: see above" >&2; exit 1; }; done
echo "qemu-aarch64: the same bits in $runs runs (8 modes x $((${#states[@]} + ${#models[@]})) scenes x ${#forms[@]} forms x ${#threads[@]} thread counts)"
