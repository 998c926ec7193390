#!/usr/bin/env bash
# The output and model-file rules of orbis-render.exe under Wine, as a user
# on Windows meets them: an output that is the model or another output (by
# another spelling, letter case or a hard link), a folder or device in the
# way, a missing folder or a read-only file are refused with one line and
# status 2, touching nothing; a good run replaces the old file whole; a
# failing standard output gives status 1, with no line when the reader has
# gone (Windows has no SIGPIPE to end the run).
#   wine_output_files.sh WIN32_BUILD_DIR
# Skips (status 0) when the build holds no orbis-render.exe.
set -euo pipefail
exe=$1/orbis-render.exe
if [ ! -f "$exe" ]; then
  echo "no orbis-render.exe in $1: skipped"
  exit 0
fi
exe=$(cd "$(dirname "$exe")" && pwd)/orbis-render.exe
work=$(mktemp -d "${TMPDIR:-/tmp}/orbis-wine-files.XXXXXX")
trap 'rm -rf "$work"' EXIT
export WINEPREFIX=$work/prefix WINEDEBUG=-all
mkdir -p "$work/run"
cd "$work/run"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Everything in the folder, by name, size and content.
snapshot() { find . -mindepth 1 -printf '%p %y %s\n' | sort; find . -type f -exec md5sum {} + | sort; }
run() { timeout 120 wine "$exe" "$@" >"${stdout_to:-$work/out}" 2>"$work/err"; }

# expect STATUS TEXT ARGS...: the run ends with STATUS and one line holding
# TEXT; a refusal (2) leaves every file as it was.
expect() {
  local status=$1 text=$2 got=0
  shift 2
  local before
  before=$(snapshot)
  run "$@" || got=$?
  local err
  err=$(tr -d '\r' <"$work/err")
  [ "$got" = "$status" ] || fail "$*: status $got, not $status ($err)"
  [ "$(printf '%s\n' "$err" | grep -c .)" = 1 ] || fail "$*: not one line: $err"
  case "$err" in *"$text"*) ;; *) fail "$*: '$err' does not say '$text'" ;; esac
  if [ "$status" = 2 ] && [ "$(snapshot)" != "$before" ]; then fail "$*: files changed"; fi
  return 0
}

run --frame 3 --out first.bgra || fail "a plain run failed: $(cat "$work/err")"
cp first.bgra model.3ds  # any file serves as the model for the identity checks
cp /dev/null old.bgra
ln model.3ds hard.depth
mkdir folder.bgra
printf 'old\n' >locked.bgra
chmod 444 locked.bgra

expect 2 "is the model file" --mesh model.3ds --depth-out model.3ds
expect 2 "is the model file" --mesh model.3ds --depth-out '.\model.3ds'
expect 2 "is the model file" --mesh model.3ds --depth-out MODEL.3DS
expect 2 "is the model file" --mesh model.3ds --depth-out hard.depth
expect 2 "cannot write 'folder.bgra': Is a directory" --out folder.bgra
expect 2 "cannot write 'nodir\\x.bgra'" --out 'nodir\x.bgra'
expect 2 "cannot write 'NUL'" --depth-out NUL
expect 2 "cannot write 'locked.bgra'" --out locked.bgra
expect 2 "raw depth" --depth-out d.png
expect 2 "not a regular file (a directory)" --mesh folder.bgra --out a.bgra
expect 2 "'a?b.jpg'" --out $'a\nb.jpg'
stdout_to=/dev/full expect 1 "cannot write to standard output" --help
for args in "--help" "--bench 2 --mode all"; do
  got=0
  # shellcheck disable=SC2086  # the words of $args are the arguments
  python3 -c 'import os, subprocess, sys
read_end, write_end = os.pipe()
os.close(read_end)
sys.exit(subprocess.run(sys.argv[1:], stdout=write_end, timeout=120).returncode)' wine "$exe" $args 2>"$work/err" || got=$?
  err=$(tr -d '\r' <"$work/err")
  if [ "$got" != 1 ] || [ -n "$err" ]; then fail "$args to a closed pipe: status $got, stderr '$err'"; fi
done

# A good run replaces the old (empty) file with the whole buffer, leaving no
# new file beside it.
before=$(ls -A | sort)
run --frame 3 --out old.bgra || fail "replacing old.bgra failed: $(cat "$work/err")"
cmp -s old.bgra first.bgra || fail "old.bgra is not the whole new frame"
[ "$(ls -A | sort)" = "$before" ] || fail "files were left beside the output: $(ls -A)"

if [ "$failures" -gt 0 ]; then
  echo "$failures Wine output-file checks failed"
  exit 1
fi
echo "Wine output-file checks passed"
