# Sourced by the scripts in tools/ that take arguments:
#   answer_help SCRIPT USAGE "$@"
# prints USAGE on stdout and ends with status 0 at --help, and refuses any
# other word that starts with '-' (one line on stderr, status 2) before the
# script does anything.
answer_help() {
  local script=$1 usage=$2 word
  shift 2
  for word in "$@"; do
    case $word in
      --help|-h) printf '%s\n' "$usage"; exit 0 ;;
      -*) echo "$script: unknown option '$word' (see --help)" >&2; exit 2 ;;
    esac
  done
}
