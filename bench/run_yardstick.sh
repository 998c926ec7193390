#!/usr/bin/env bash
# Orbis beside Mesa's llvmpipe drawing the same scene (bench/peer), in one run:
# installs what is missing (Debian 12), builds orbis-render (release preset)
# and the peer, then prints per mode the median milliseconds per frame of
# Orbis on one thread and on all cores, llvmpipe on all cores and in the
# calling thread, and the ratios to llvmpipe on all cores. Quote ratios from
# one table only: these machines are shared and their times swing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  cat <<'EOF'
usage: bash bench/run_yardstick.sh [--frames N] [--threads N] [--mesh FILE.3ds] [--all-cores-only]
  --frames N       timed frames per mode on each side (default 512, two turns)
  --threads N      threads of the all-cores columns, Orbis's and llvmpipe's
                   (default: the processors this process may run on)
  --mesh FILE.3ds  draw this model, framed as orbis FILE.3ds frames it
                   (default: the knot, assets/torus_knot.3ds)
  --all-cores-only leave out llvmpipe in the calling thread (a million faces
                   take it minutes a mode); its column then shows "-"
The peer is built under $PEER_OUT (default $TMPDIR/orbis-peer).
EOF
}

fail() {
  echo "run_yardstick: $*" >&2
  exit 2
}

frames=512
threads=$(nproc)
mesh=""
calling_thread=yes
while [ $# -gt 0 ]; do
  case "$1" in
    --frames | --threads | --mesh)
      [ $# -ge 2 ] || fail "$1 needs a value (see --help)"
      case "$1" in
        --frames) frames=$2 ;;
        --threads) threads=$2 ;;
        --mesh) mesh=$2 ;;
      esac
      shift 2
      ;;
    --all-cores-only)
      calling_thread=no
      shift
      ;;
    --help | -h)
      usage
      exit 0
      ;;
    *) fail "unknown argument '$1' (see --help)" ;;
  esac
done
[[ "$frames" =~ ^[1-9][0-9]*$ ]] || fail "--frames must be a whole number above 0, not '$frames'"
[[ "$threads" =~ ^[1-9][0-9]*$ ]] && [ "$threads" -le 64 ] ||
  fail "--threads must be a whole number from 1 to 64, not '$threads'"
if [ -n "$mesh" ]; then
  [ -f "$mesh" ] || fail "no file '$mesh' (give --mesh an existing 3DS file)"
  mesh=$(cd "$(dirname "$mesh")" && pwd)/$(basename "$mesh")
fi

bash "$root/tools/install_deps.sh" --peer
(
  cd "$root"
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)" --target orbis-render >&2
)
out="${PEER_OUT:-${TMPDIR:-/tmp}/orbis-peer}"
bash "$root/bench/peer/build.sh" "$out"
render="$root/build/release/orbis-render"
peer="$out/src/peer_bench"

# Both sides draw the same file; the peer frames a user's model as Orbis does.
if [ -n "$mesh" ]; then
  orbis_mesh=(--mesh "$mesh")
  peer_mesh=("$mesh" --fit)
  what="$mesh"
else
  orbis_mesh=()
  peer_mesh=("$root/assets/torus_knot.3ds")
  what="the knot"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/orbis-yardstick.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Orbis rows: "mode M frames N median_ms X ..."; peer rows (TSV): style in
# column 5, whole-frame median (read-back included) in column 7.
orbis_medians() { awk '$1 == "mode" { print $2, $6 }' "$1"; }
peer_medians() { awk -F'\t' '$1 == "llvmpipe" && $5 ~ /^[0-7]$/ { print $5, $7 }' "$1"; }

"$render" "${orbis_mesh[@]}" --bench "$frames" --mode all --threads 1 >"$work/orbis1"
"$render" "${orbis_mesh[@]}" --bench "$frames" --mode all --threads "$threads" >"$work/orbisN"
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
# LP_NUM_THREADS=0: llvmpipe rasterizes in the calling thread.
lp_counts=("$threads")
[ "$calling_thread" = yes ] && lp_counts+=(0)
for lp in "${lp_counts[@]}"; do
  LP_NUM_THREADS=$lp "$peer" "${peer_mesh[@]}" --expect llvmpipe --rotate vs --frames "$frames" >"$work/peer$lp"
done
# Without the calling-thread run, its column reads "-" in every mode.
[ "$calling_thread" = yes ] || for m in 0 1 2 3 4 5 6 7; do printf 'llvmpipe\t\t\t\t%d\t\t-\n' "$m"; done >"$work/peer0"

echo "run_yardstick: $what, $frames frames per mode; median ms per frame from one run on $(nproc) processors" \
  "($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'))"
echo "| mode | Orbis 1 thread | Orbis $threads threads | llvmpipe $threads threads | llvmpipe calling thread |" \
  "Orbis 1 ÷ llvmpipe $threads | Orbis $threads ÷ llvmpipe $threads |"
echo "|---|---|---|---|---|---|---|"
join <(orbis_medians "$work/orbis1") <(orbis_medians "$work/orbisN") |
  join - <(peer_medians "$work/peer$threads") | join - <(peer_medians "$work/peer0") |
  awk '{ printf "| %s | %.3f | %.3f | %.3f | %s | %.2f | %.2f |\n", $1, $2, $3, $4, ($5 == "-" ? "-" : sprintf("%.3f", $5)), $2 / $4, $3 / $4 }'
