#!/usr/bin/env bash
# The output and model-file rules of orbis-render.exe under Wine, as a user
# on Windows meets them: an output that is the model or another output (by
# another spelling, letter case, trailing dots or spaces, or a hard link), a
# folder or device in the way, a missing folder or a read-only file are
# refused with one line and status 2, touching nothing; names outside ASCII
# and names up to the longest the folder takes are read and written; a good
# run replaces the old file whole; Ctrl+C leaves no new file behind; a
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
# Wine reads the command line's bytes in the locale's character set.
export LC_ALL=C.UTF-8
knot=$(cd "$(dirname "$0")/../.." && pwd)/assets/torus_knot.3ds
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
expect 2 "'a\\nb.jpg'" --out $'a\nb.jpg'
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

# Windows drops a name's trailing dots and spaces: these are x.bgra and so on.
expect 2 "'x.bgra.' is a picture's name" --frame 1 --out x.bgra --depth-out 'x.bgra.'
expect 2 "'y.bgra ' is a picture's name" --frame 1 --out y.bgra --depth-out 'y.bgra '
expect 2 "'Z.BGRA...' is a picture's name" --frame 1 --out z.bgra --depth-out 'Z.BGRA...'
expect 2 "'f%03d.bgra.' is a picture's name" --frame all --out 'f%03d.bgra' --depth-out 'f%03d.bgra.'
expect 2 "is the model file" --mesh model.3ds --depth-out 'model.3ds. .'
expect 2 "'x.bgra::\$DATA': a stream of a file" --frame 1 --out x.bgra --depth-out 'x.bgra::$DATA'

# Names outside ASCII, for the model and each output; a message shows them as given.
cp "$knot" knot.3ds
cp "$knot" é.3ds
run --mesh knot.3ds --frame 3 --out knot.bgra --depth-out knot.depth || fail "the knot file: $(cat "$work/err")"
run --mesh é.3ds --frame 3 --out ü.bgra --depth-out ñ.depth || fail "non-ASCII names: $(cat "$work/err")"
cmp -s ü.bgra knot.bgra || fail "ü.bgra is not the frame drawn from é.3ds"
cmp -s ñ.depth knot.depth || fail "ñ.depth is not the depth drawn from é.3ds"
rm -f knot.bgra knot.depth ü.bgra ñ.depth
expect 2 "ø.3ds: cannot open the file" --mesh ø.3ds --out a.bgra
expect 2 "'é.3ds' is the model file" --mesh é.3ds --depth-out é.3ds

# The longest names: 250 and 255 bytes, alone and beside a short one. Each
# is written whole, with nothing left beside it.
long=$(printf 'a%.0s' $(seq 245))
before=$(ls -A | sort)
run --frame 3 --out "$long.bgra" || fail "a 250-byte name: $(tr -d '\r' <"$work/err")"
cmp -s "$long.bgra" first.bgra || fail "the 250-byte name does not hold the frame"
rm -f "$long.bgra"
run --frame 3 --out ok.bgra --depth-out "${long}bbbb.depth" || fail "a 255-byte name: $(tr -d '\r' <"$work/err")"
cmp -s ok.bgra first.bgra || fail "ok.bgra beside a 255-byte name does not hold the frame"
[ "$(stat -c %s "${long}bbbb.depth" 2>/dev/null)" = 1440000 ] || fail "the 255-byte depth name was not written"
rm -f ok.bgra "${long}bbbb.depth"
[ "$(ls -A | sort)" = "$before" ] || fail "long names left files behind: $(ls -A)"

# Ctrl+C (SIGINT reaches a Wine console program as that event) while a new
# file is there: it is removed before the process ends. A frame is drawn
# between writes, so a run is stopped just as its new file appears, five
# times over.
mkdir stop
for trial in 1 2 3 4 5; do
  (cd stop && exec timeout 120 wine "$exe" --frame all --out 'f%03d.bgra' --depth-out 'd%03d.depth') \
    >"$work/out" 2>"$work/err" &
  runner=$!
  pid=""
  for _ in $(seq 1200); do
    pid=$(pgrep -f "orbis-render.exe --frame all" | head -1)
    [ -n "$pid" ] && break
    sleep 0.05
  done
  seen=""
  for _ in $(seq 6000); do
    seen=$(find stop -maxdepth 1 -name '.*' -type f -print -quit)
    [ -n "$seen" ] && break
    kill -0 "$runner" 2>/dev/null || break
    sleep 0.01
  done
  [ -n "$pid" ] && [ -n "$seen" ] || fail "Ctrl+C trial $trial: no new file seen ($(tr -d '\r' <"$work/err"))"
  kill -INT "$pid" 2>/dev/null || true
  wait "$runner" || true
  left=$(find stop -maxdepth 1 -name '.*' -type f)
  [ -z "$left" ] || fail "Ctrl+C trial $trial left its new file: $left"
  [ "$(find stop -type f | wc -l)" -lt 512 ] || fail "Ctrl+C trial $trial did not stop the run"
  rm -rf stop/* stop/.[!.]*
done
rmdir stop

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
