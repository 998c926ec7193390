#!/usr/bin/env bash
# The run-time choice of the pixel loops and its fallback: the 32-bit build
# of orbis-render runs under qemu as processors without SSE4.1 (core2duo)
# and without AVX2 (Nehalem). On each it must see what the processor lacks
# (asking for that form is refused) and draw, with what it has, the same
# bits as the native 64-bit build in every mode. (qemu refuses the
# instructions the emulated processor lacks, so a stray one anywhere on the
# way fails the run too.)
#   usage: compare_qemu.sh NATIVE_BUILD_DIR LINUX32_BUILD_DIR
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 NATIVE_BUILD_DIR LINUX32_BUILD_DIR" >&2; exit 2; }
native=$(realpath "$1")/orbis-render
baseline=$(realpath "$2")/orbis-render
command -v qemu-i386 >/dev/null || { echo "FAIL: qemu-i386 is missing (qemu-user)" >&2; exit 1; }
file -L "$baseline" | grep -q 'ELF 32-bit' || { echo "FAIL: $baseline is not a 32-bit program" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# cpu model, the widest form it runs, the form just wider that must be refused
cpus=("core2duo scalar sse41" "Nehalem sse41 avx2")
. "$(dirname "$0")/frame_states.sh"

emulated() {
  local cpu=$1 status=0
  shift
  # (qemu warns about CPUID bits it cannot emulate; only the program's own
  # messages count). Filtered after the run, not through a process
  # substitution, which may still be writing when the caller reads them.
  qemu-i386 -cpu "$cpu" "$@" 2>"$work/qemu-stderr" || status=$?
  grep -v '^qemu-i386: warning' "$work/qemu-stderr" >&2 || true
  return "$status"
}

for entry in "${cpus[@]}"; do
  read -r cpu widest refused <<<"$entry"
  if emulated "$cpu" "$baseline" --span-form "$refused" --out "$work/x.bgra" 2>"$work/err"; then
    echo "FAIL: under -cpu $cpu the program takes --span-form $refused, a form the processor lacks" >&2
    exit 1
  fi
  grep -q "does not run it" "$work/err" || { cat "$work/err" >&2; exit 1; }
  emulated "$cpu" "$baseline" --span-form "$widest" --out "$work/x.bgra"
  for mode in 0 1 2 3 4 5 6 7; do
    for state in "${states[@]}"; do
      # shellcheck disable=SC2086
      "$native" --mode "$mode" $state --out "$work/n.bgra" --depth-out "$work/n.depth"
      # shellcheck disable=SC2086
      emulated "$cpu" "$baseline" --mode "$mode" $state --out "$work/q.bgra" --depth-out "$work/q.depth"
      if ! cmp -s "$work/n.bgra" "$work/q.bgra" || ! cmp -s "$work/n.depth" "$work/q.depth"; then
        echo "FAIL: -cpu $cpu, mode $mode, '$state': the 32-bit build draws other bits" >&2
        exit 1
      fi
    done
  done
  echo "qemu -cpu $cpu: $widest is the widest form, the same bits in 8 modes x ${#states[@]} states"
done
