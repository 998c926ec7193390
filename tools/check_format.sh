#!/usr/bin/env bash
# Fails when a tracked C or C++ source is not laid out as .clang-format says
# (bench/peer/.clang-format for the yardstick's C), listing each one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/lib/script_help.sh"
answer_help check_format.sh "usage: check_format.sh
Checks every tracked .h, .hpp, .c, .cc, .cpp and .inc file with clang-format's
dry run and lists the ones it would change. Exit status: 0 all formatted; 1 some
are not (clang-format-14 -i FILE fixes one); 2 bad arguments or no clang-format." "$@"
if [ $# -ne 0 ]; then
  echo "check_format.sh: takes no arguments (see --help)" >&2
  exit 2
fi
# The version is pinned: another one lays some lines out otherwise.
format=$(command -v clang-format-14 || true)
if [ -z "$format" ]; then
  echo "check_format.sh: clang-format-14 is not installed; install it with: apt-get install clang-format-14" >&2
  exit 2
fi
cd "$root"
offenders=0
while IFS= read -r -d '' file; do
  if ! "$format" --dry-run --Werror "$file" >/dev/null 2>&1; then
    echo "$file"
    offenders=$((offenders + 1))
  fi
done < <(git ls-files -z -- '*.h' '*.hpp' '*.c' '*.cc' '*.cpp' '*.inc')
if [ "$offenders" -gt 0 ]; then
  echo "check_format.sh: $offenders files are not formatted; run clang-format-14 -i on each file listed" >&2
  exit 1
fi
echo "check_format.sh: every tracked C/C++ source is formatted"
