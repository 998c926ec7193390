#!/usr/bin/env bash
# A plain clone must need nothing beside it: clones this checkout's HEAD into
# a temporary folder with no shared/ next to it, fails if a tracked file still
# reaches for one, then builds the release preset there and runs the unit
# tests with the sample tests required, so they read the clone's own samples/.
#   fresh_clone.sh [CHECKOUT]      (default: the checkout holding this script)
# Every step runs even after one has failed, so one run names every fault.
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
head=$(git -C "$root" rev-parse HEAD)

work=$(mktemp -d "${TMPDIR:-/tmp}/orbis-clone.XXXXXX")
trap 'rm -rf "$work"' EXIT
clone="$work/orbis"
git clone --quiet --no-checkout "$root" "$clone"
# HEAD may be on no branch (a detached checkout), so it is fetched by name.
git -C "$clone" fetch --quiet origin "$head"
git -C "$clone" checkout --quiet --detach "$head"

status=0
echo "fresh_clone: $head cloned into $clone"
# (This script names the two patterns itself.)
if git -C "$clone" grep -n -e '\.\./shared' -e 'shared/samples' -- ':!tests/e2e/fresh_clone.sh'; then
  echo "FAIL: the tracked files above still name a folder beside the checkout"
  status=1
fi

# Neither an outer ORBIS_SAMPLES nor the caller's build may stand in for the clone's own.
unset ORBIS_SAMPLES
jobs=$(nproc)
if (cd "$clone" && cmake --preset release && cmake --build --preset release -j "$jobs") >"$work/build.log" 2>&1; then
  if ! (cd "$clone" && ORBIS_REQUIRE_SAMPLES=1 ctest --preset release -j "$jobs" --label-exclude e2e \
          --output-on-failure); then
    echo "FAIL: the clone's unit tests"
    status=1
  fi
else
  tail -n 30 "$work/build.log"
  echo "FAIL: the clone does not configure or build (the log's end above)"
  status=1
fi
[ $status -eq 0 ] && echo "fresh_clone: the clone builds and passes its unit tests with its own samples"
exit $status
