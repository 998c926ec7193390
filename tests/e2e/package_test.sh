#!/usr/bin/env bash
# What a user gets: `cmake --install` into a fresh prefix lays out the
# programs, man pages, desktop entry, icons and documents, and the programs
# run from there; the Debian package (unpacked with dpkg-deb -x, never
# installed) holds the same with its dependencies read from the shared
# libraries, and lintian finds nothing to warn of; the Windows zip holds the
# two programs and their texts alone, and its orbis-render.exe draws, under
# Wine, the frame the build tree's orbis-render draws.
#   package_test.sh LINUX_BUILD_DIR WIN32_BUILD_DIR
# Needs help2man (at configure), man-db, desktop-file-utils, lintian, file,
# unzip and wine with wine32.
set -euo pipefail
export LC_ALL=C
[ $# -eq 2 ] || { echo "usage: $0 LINUX_BUILD_DIR WIN32_BUILD_DIR" >&2; exit 2; }
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
linux=$(cd "$1" && pwd)
win32=$(cd "$2" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$linux/CMakeCache.txt")
[ -n "$version" ] || { echo "FAIL: no project version in $linux/CMakeCache.txt" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/orbis-package.XXXXXX")
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The Wine server of the prefix is waited for, so it writes nothing into a removed folder.
trap 'if [ -d "$WINEPREFIX" ]; then wineserver -w || true; fi; rm -rf "$work"' EXIT
# The programs run from a folder of their own, so nothing of the build tree
# or the checkout can be found beside them.
mkdir "$work/elsewhere"

checks=0
failures=0
pass() { checks=$((checks + 1)); }
fail() { checks=$((checks + 1)); failures=$((failures + 1)); echo "FAIL: $*"; }
# check WHAT COMMAND...: one check, passed when the command succeeds.
check() {
  local what=$1
  shift
  if "$@"; then pass; else fail "$what"; fi
}
# same_lines WHAT EXPECTED ACTUAL: one check that two texts are equal, the difference shown if not.
same_lines() {
  if [ "$2" = "$3" ]; then pass; else
    fail "$1:"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | sed 's/^/    /' || true
  fi
}

# A state with keys of every kind but escape, drawn by one program into $work/NAME.bgra.
state=(--keys space,space,space,tab:0x5E0A,subtract,subtract,add,subtract --frame 40)
draw() {
  local name=$1
  shift
  (cd "$work/elsewhere" && timeout 120 "$@" "${state[@]}" --out "$work/$name.bgra" >/dev/null)
}
# same_frame WHAT NAME: the frame NAME is the build tree's, bit for bit.
same_frame() {
  if [ -f "$work/$2.bgra" ] && cmp -s "$work/reference.bgra" "$work/$2.bgra"; then pass; else fail "$1"; fi
}
# The build tree's frame and texts, which every copy must give again.
draw reference "$linux/orbis-render"
[ "$(stat -c %s "$work/reference.bgra")" = 1440000 ] || { echo "FAIL: the build tree drew no frame" >&2; exit 1; }
window_version=$("$linux/orbis" --version)
case "$window_version" in "orbis $version"*) ;; *) echo "FAIL: orbis --version: $window_version" >&2; exit 1 ;; esac
# From here on each check says what failed and the run goes on to the next.
set +e
# The options each program's --help lists, one a line.
options_of() { "$1" --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p'; }

# The tree below a folder: each file and link with its permissions, sorted.
tree_of() { (cd "$1" && find . -mindepth 1 ! -type d -printf '%m %P\n' | sort -k2); }
# Lines given as arguments (each may hold several), sorted as tree_of sorts them.
sorted() { printf '%s\n' "$@" | sort -k2; }
programs="755 bin/orbis
755 bin/orbis-render"
shared="644 share/applications/orbis.desktop
644 share/doc/orbis/README.md
644 share/icons/hicolor/256x256/apps/orbis.png
644 share/icons/hicolor/32x32/apps/orbis.png
644 share/icons/hicolor/48x48/apps/orbis.png
644 share/man/man1/orbis-render.1.gz
644 share/man/man1/orbis.1.gz"

# check_layout WHAT ROOT: what the prefix ROOT holds works: both programs
# draw and tell the version, the man pages read, the desktop entry and its
# icons are sound.
check_layout() {
  local what=$1 root=$2
  draw "$what" "$root/bin/orbis-render" || true
  same_frame "$what: its orbis-render draws the build tree's frame" "$what"
  same_lines "$what: orbis --version" "$window_version" \
    "$(cd "$work/elsewhere" && "$root/bin/orbis" --version 2>&1 || true)"

  for program in orbis orbis-render; do
    local text warnings
    # Found by name in the prefix's man folder, read with groff's warnings on.
    text=$(MANPAGER=cat MANWIDTH=80 man --warnings --nj --nh -M "$root/share/man" "$program" 2>"$work/man.err" || true)
    warnings=$(cat "$work/man.err")
    same_lines "$what: man $program warns" "" "$warnings"
    case "$text" in
      *NAME*"$program - "*SYNOPSIS*"$program "*) pass ;;
      *) fail "$what: man $program has no NAME and SYNOPSIS: $(head -3 <<<"$text")" ;;
    esac
    local option missing=""
    for option in $(options_of "$linux/$program"); do
      grep -q -- "$option" <<<"$text" || missing+=" $option"
    done
    same_lines "$what: options missing from man $program" "" "${missing# }"
  done

  local entry=$root/share/applications/orbis.desktop
  same_lines "$what: desktop-file-validate" "" "$(desktop-file-validate "$entry" 2>&1 || echo "status $?")"
  local exec icon
  exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  check "$what: the desktop entry runs '$exec', a program of the prefix" test -x "$root/bin/$exec"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  for size in 256 48 32; do
    local shown
    shown=$(file -b "$root/share/icons/hicolor/${size}x$size/apps/$icon.png" 2>&1)
    case "$shown" in
      "PNG image data, $size x $size, "*) pass ;;
      *) fail "$what: icon '$icon' at $size: $shown" ;;
    esac
  done
}

echo "=== cmake --install into a fresh prefix"
prefix=$work/prefix
if cmake --install "$linux" --prefix "$prefix" >"$work/install.log" 2>&1; then pass; else
  fail "cmake --install: $(tail -3 "$work/install.log")"
fi
same_lines "the files installed" "$(sorted "$programs" "$shared" "644 share/doc/orbis/LICENSE")" \
  "$(tree_of "$prefix" 2>&1)"
check_layout "installed" "$prefix"
for doc in README.md LICENSE; do
  check "installed $doc is the checkout's" cmp -s "$source_dir/$doc" "$prefix/share/doc/orbis/$doc"
done

echo "=== the Debian package"
deb_out=$work/deb
if cpack --config "$linux/CPackConfig.cmake" -B "$deb_out" >"$work/cpack.log" 2>&1; then pass; else
  fail "cpack (deb): $(tail -3 "$work/cpack.log")"
fi
arch=$(dpkg --print-architecture)
deb=$deb_out/orbis_${version}-1_$arch.deb
same_lines "the packages made" "$deb" "$(ls "$deb_out"/*.deb 2>&1)"
field() { dpkg-deb -f "$deb" "$1" 2>&1; }
# Whatever the package holds, where cpack made the one it should.
deb_checks() {
  [ -f "$deb" ] || return 0
  same_lines "Package, Version, Architecture, Section, Priority" \
    "orbis $version-1 $arch graphics optional" \
    "$(field Package) $(field Version) $(field Architecture) $(field Section) $(field Priority)"
  check "a Maintainer with an address" grep -q '<.*@.*>$' <<<"$(field Maintainer)"
  check "a Description of a summary and a longer text" test "$(field Description | wc -l)" -ge 3

  # The package's files as dpkg-deb lists them: owner, permissions, path.
  listing=$(dpkg-deb -c "$deb" 2>&1 | awk '{ print $2, $1, $6 }' | sort -k3)
  same_lines "files in the package that are not root's" "" "$(grep -v '^root/root ' <<<"$listing" || true)"
  same_lines "folders in the package that are not drwxr-xr-x" "" \
    "$(awk '$2 ~ /^d/ && $2 != "drwxr-xr-x"' <<<"$listing")"
  usr_tree=$(sorted "$programs" "$shared" "644 share/doc/orbis/changelog.Debian.gz" \
    "644 share/doc/orbis/copyright" "644 share/lintian/overrides/orbis")
  same_lines "the files packaged, with permissions" "$usr_tree" "$(awk '$2 !~ /^d/ {
      mode = 0
      for (i = 2; i <= 10; i++) if (substr($2, i, 1) != "-") mode += 2 ^ (10 - i)
      sub(/^\.\/usr\//, "", $3)
      printf "%o %s\n", mode, $3
    }' <<<"$listing")"

  debroot=$work/debroot
  check "dpkg-deb -x" dpkg-deb -x "$deb" "$debroot"
  check_layout "packaged" "$debroot/usr"
  for program in orbis orbis-render; do
    case "$(file -b "$debroot/usr/bin/$program")" in
      *", stripped"*) pass ;;
      *) fail "packaged $program is not stripped" ;;
    esac
  done

  # Depends names exactly the packages that hold the shared libraries the two
  # programs are linked with (each with the lowest version it needs).
  multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
  needed=$(for program in orbis orbis-render; do
      readelf -d "$debroot/usr/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
    done | sort -u)
  owners=$(for library in $needed; do
      dpkg -S "*/$multiarch/$library" 2>/dev/null | sed -n "s|^\([^:]*\)\(:[^ ]*\)\?: .*/$multiarch/$library\$|\1|p"
    done | sort -u)
  depends=$(field Depends | tr ',' '\n' | sed 's/^ *\([^ ]*\).*/\1/' | sort -u)
  check "the programs need shared libraries that packages hold" test "$(wc -w <<<"$owners")" -ge 3
  same_lines "Depends against the packages of the libraries linked" "$owners" "$depends"

  doc=$debroot/usr/share/doc/orbis
  same_lines "the changelog's last entry is the package's version" "orbis ($(field Version))" \
    "$(zcat "$doc/changelog.Debian.gz" 2>&1 | head -1 | cut -d' ' -f1-2)"
  # The copyright file's licence is LICENSE's terms (up to the note on the
  # samples after "---"), line by line, as the copyright format writes them.
  same_lines "copyright holds LICENSE's terms" \
    "$(sed '1,/^Copyright (c) /d; /^---$/,$d' "$source_dir/LICENSE" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' |
       sed '/./,$!d; s/^$/./; s/^/ /')" \
    "$(sed '1,/^License: Expat$/d' "$doc/copyright")"
  same_lines "copyright names LICENSE's holder" "Copyright: $(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")" \
    "$(grep '^Copyright: ' "$doc/copyright")"
  for program in orbis orbis-render; do
    check "packaged man page of $program is the installed one" \
      cmp -s "$prefix/share/man/man1/$program.1.gz" "$debroot/usr/share/man/man1/$program.1.gz"
  done

  # Every error and warning fails; a tag the package must carry is overridden,
  # with its reason, in packaging/lintian-overrides.
  lintian_status=0
  lintian --fail-on error,warning "$deb" >"$work/lintian.out" 2>&1 || lintian_status=$?
  case $lintian_status in
    0) pass ;;
    2) fail "lintian found errors or warnings:"; grep -E '^[EW]: ' "$work/lintian.out" | sed 's/^/    /' ;;
    *) fail "lintian could not check the package (status $lintian_status): $(tail -1 "$work/lintian.out")" ;;
  esac
}
deb_checks

echo "=== the Windows zip"
zip_out=$work/zip
if cpack --config "$win32/CPackConfig.cmake" -B "$zip_out" >"$work/cpack-zip.log" 2>&1; then pass; else
  fail "cpack (zip): $(tail -3 "$work/cpack-zip.log")"
fi
top=orbis-$version-win32
zip=$zip_out/$top.zip
same_lines "the packages made" "$zip" "$(ls "$zip_out"/*.zip 2>&1)"
zip_checks() {
  [ -f "$zip" ] || return 0
  same_lines "the zip's contents" "$(printf "$top/%s\n" LICENSE.txt README.txt orbis-render.exe orbis.exe)" \
    "$(unzip -Z1 "$zip" 2>&1 | sort)"
  check "unzip" unzip -q "$zip" -d "$work/unzipped"
  unzipped=$work/unzipped/$top
  check "LICENSE.txt is LICENSE with Windows line ends" \
    cmp -s <(sed 's/$/\r/' "$source_dir/LICENSE") "$unzipped/LICENSE.txt"
  readme=$(tr -d '\r' <"$unzipped/README.txt" 2>&1)
  check "README.txt has Windows line ends" \
    test "$(grep -c $'\r$' "$unzipped/README.txt")" = "$(wc -l <"$unzipped/README.txt")"
  check "README.txt names the version" grep -q "^Orbis $version, 32-bit Windows build$" <<<"$readme"
  missing=""
  for word in SPACE TAB ESC MIT LICENSE.txt $(options_of "$linux/orbis") $(options_of "$linux/orbis-render"); do
    grep -q -- "$word" <<<"$readme" || missing+=" $word"
  done
  same_lines "keys, options and licence missing from README.txt" "" "${missing# }"
  # A fresh prefix is made quietly first: the programs' own words are what is looked at.
  wine wineboot --init >"$work/wineboot.log" 2>&1 || true
  draw zipped wine "$unzipped/orbis-render.exe" || true
  same_frame "the zip's orbis-render.exe under Wine draws the build tree's frame" zipped
  case "$(cd "$work/elsewhere" && timeout 120 wine "$unzipped/orbis.exe" --version 2>&1 | tr -d '\r')" in
    "orbis $version"*) pass ;;
    *) fail "the zip's orbis.exe --version does not say orbis $version" ;;
  esac
}
zip_checks

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
