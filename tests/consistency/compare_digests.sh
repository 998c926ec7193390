#!/usr/bin/env bash
# The whole results of two or more builds, bit for bit: frame-digest's lines
# (start-up data, light maps for many TAB seeds, every mode in several zoom
# and light states, and the same for every sample model) from each build
# directory given, compared with the first's. A directory holding
# frame-digest.js (the WebAssembly build) is run by Node.js, an ARM build
# by qemu-aarch64.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 BUILD_DIR BUILD_DIR..." >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../tools/lib/samples.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

digest() {  # DIR ARGS...
  local dir=$1
  shift
  if [ -f "$dir/frame-digest.js" ]; then
    NODE_PATH=/usr/share/nodejs node --no-experimental-fetch "$dir/frame-digest.js" "$@"
  elif file -L "$dir/frame-digest" | grep -q 'ARM aarch64'; then
    qemu-aarch64 "$dir/frame-digest" "$@"
  else
    "$dir/frame-digest" "$@"
  fi
}

# The knot and each model on a core of its own (an emulated build takes
# minutes on one), their lines joined in order.
run_all() {  # DIR OUT
  local k=0 model
  digest "$1" >"$2.0" &
  for model in "$orbis_samples"/*.3[dD][sS]; do
    k=$((k + 1))
    { echo "== $(basename "$model")"; digest "$1" --mesh "$model"; } >"$2.$k" &
  done
  wait
  for i in $(seq 0 "$k"); do cat "$2.$i"; done >"$2"
}

# Every build at once; they print the same lines when they agree.
pids=()
for i in $(seq 1 $#); do
  run_all "${!i}" "$work/$i.txt" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done

lines=$(wc -l <"$work/1.txt")
[ "$lines" -gt 100 ] || { echo "FAIL: $1 printed only $lines lines" >&2; exit 1; }
status=0
for i in $(seq 2 $#); do
  if ! diff "$work/1.txt" "$work/$i.txt" >"$work/diff"; then
    echo "FAIL: ${!i} differs from $1:" >&2
    head -20 "$work/diff" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "same digests: $lines lines x $# builds"
exit $status
