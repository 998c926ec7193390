#!/usr/bin/env bash
# Instructions executed per frame in the renderer's own code (render/: the
# frame, the face setup, edge walks and pixel loops) by the ARM build under
# qemu-aarch64, per mode, by the scalar pixel loops and by the NEON ones.
# Debian's qemu ships no plugins, so the count comes from qemu's own log:
# with -d in_asm,exec,nochain every translated block is listed once with
# its instructions and logged at every execution; -dfilter keeps the log to
# the functions of render/'s objects (the vertex transform and start-up
# are left out: they are the same for both forms). One thread, so that
# every instruction of the frame runs on the thread that is logged.
#   usage: arm64_instruction_counts.sh ARM64_BUILD_DIR [ORBIS-RENDER ARGS...]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 ARM64_BUILD_DIR [ORBIS-RENDER ARGS...]" >&2; exit 2; }
build=$(realpath "$1")
shift
extra=("$@")
program=$build/orbis-render
objects=$build/CMakeFiles/orbis_core.dir/render
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# qemu loads a position-independent aarch64 program at this address.
base=0x5500000000

# Every function defined in render/'s objects, by name, where the program has it.
for object in "$objects"/*.o; do
  nm --defined-only "$object" | awk '$2 ~ /^[tTwW]$/ && $3 !~ /^\$/ {print $3}'
done | sort -u >"$work/names"
nm -S --defined-only "$program" | awk 'NF == 4 && $3 ~ /^[tTwW]$/ {print $4, $1, $2}' | sort >"$work/symbols"
ranges=$(join "$work/names" "$work/symbols" | while read -r _ address size; do
  printf '0x%x+0x%x\n' $((base + 0x$address)) $((0x$size))
done | paste -sd,)
[ -n "$ranges" ] || { echo "no render functions found in $program" >&2; exit 1; }

count() {  # FORM MODE
  qemu-aarch64 -d in_asm,exec,nochain -dfilter "$ranges" -D "$work/log.$1.$2" \
    "$program" --threads 1 --span-form "$1" --mode "$2" "${extra[@]}" --out "$work/frame.$1.$2.bgra" >/dev/null
  # A block's instructions follow "IN:" up to a blank line; each "Trace"
  # line names the block executed by its guest address.
  awk '/^IN:/ {inblock = 1; first = ""; n = 0; next}
       inblock && /^0x/ {if (first == "") {first = $1; sub(/:$/, "", first)}; n++; next}
       inblock && /^$/ {if (first != "") size[first] = n; inblock = 0; next}
       /^Trace/ {split($0, f, "/"); pc = f[2]; sub(/^0+/, "", pc); total += size["0x" pc]}
       END {printf "%d\n", total}' "$work/log.$1.$2"
  rm -f "$work/log.$1.$2"
}

echo "| mode | scalar | NEON | NEON / scalar |"
echo "| ---: | ---: | ---: | ---: |"
for mode in 0 1 2 3 4 5 6 7; do
  scalar=$(count scalar "$mode")
  neon=$(count neon "$mode")
  cmp -s "$work/frame.scalar.$mode.bgra" "$work/frame.neon.$mode.bgra" || { echo "mode $mode: the forms differ" >&2; exit 1; }
  awk -v m="$mode" -v s="$scalar" -v n="$neon" 'BEGIN {printf "| %d | %d | %d | %.2f |\n", m, s, n, n / s}'
done
