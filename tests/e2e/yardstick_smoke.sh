#!/usr/bin/env bash
# A few frames of the yardstick (bench/run_yardstick.sh): it must print its
# whole table, a row for every mode 0..7 in order with a positive number in
# every column of Orbis and of llvmpipe, and a header naming both programs.
# Then the peer's own checks, with the programs that run built.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
export PEER_OUT
PEER_OUT=$(mktemp -d "${TMPDIR:-/tmp}/orbis-peer.XXXXXX")
trap 'rm -rf "$PEER_OUT"' EXIT
table=$(bash "$root/bench/run_yardstick.sh" --frames 4 --threads 3)
echo "$table"
echo "$table" | awk '
  /^\| mode / { header = ($0 ~ /Orbis 1 thread/ && $0 ~ /Orbis 3 threads/ && $0 ~ /llvmpipe 3 threads/ &&
                          $0 ~ /llvmpipe calling thread/) }
  /^\| [0-9]/ {
    if (NF != 15 || $2 != rows) { bad = bad " row " rows + 0 ": " $0; }
    for (i = 4; i <= 14; i += 2) if ($i !~ /^[0-9]+\.[0-9]+$/ || $i + 0 <= 0) bad = bad " mode " $2 " column " i / 2 - 1 ": " $i;
    rows++
  }
  END {
    if (!header) bad = bad " no header naming Orbis and llvmpipe"
    if (rows != 8) bad = bad " " rows " mode rows, not 8"
    if (bad != "") { print "FAIL: the yardstick table:" bad; exit 1 }
    print "yardstick_smoke: a complete table"
  }'
# Without the calling-thread run, that column alone reads "-" and the ratios stay.
short=$(bash "$root/bench/run_yardstick.sh" --frames 4 --threads 3 --all-cores-only)
echo "$short" | awk '
  /^\| [0-9]/ {
    if ($10 != "-") bad = bad " mode " $2 ": calling thread " $10;
    for (i = 4; i <= 8; i += 2) if ($i !~ /^[0-9]+\.[0-9]+$/) bad = bad " mode " $2 " column " i / 2 - 1 ": " $i;
    if ($12 !~ /^[0-9]+\.[0-9]+$/ || $14 !~ /^[0-9]+\.[0-9]+$/) bad = bad " mode " $2 ": ratios " $12 " " $14;
    rows++
  }
  END {
    if (rows != 8) bad = bad " " rows " mode rows, not 8"
    if (bad != "") { print "FAIL: the yardstick table without the calling thread:" bad; exit 1 }
    print "yardstick_smoke: --all-cores-only leaves out the calling thread alone"
  }'
LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe "$PEER_OUT/src/peer_test"
