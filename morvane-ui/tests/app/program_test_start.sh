# Sourced first by the whole-program tests (NAME_test.sh PROGRAM OUT_DIR):
# strict mode, the program under test in $program, $out, the output
# folder, emptied and made absolute, and a fresh $home (below).
set -euo pipefail
program=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)

# A fresh home of the program's own, so it neither reads the user's
# settings nor leaves a frame cache, autosave or log behind: $home, removed
# on exit (a test that needs more clean-up sets its own trap and removes it
# too).
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
export HOME=$home XDG_RUNTIME_DIR=$home/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Ends the test with the tail of $log, the program's output, where there is
# one. On standard error: a step whose output is discarded or captured
# (`focus_window >/dev/null`, `$(position ...)`) still reports why it failed.
log=""
fail() {
  if [ -n "$log" ] && [ -f "$log" ]; then grep -v "^$" "$log" | tail -n 40 >&2; fi
  echo "FAILED: $*" >&2
  exit 1
}

# The lines of a program's log ($1) at error level. A clean close has none:
# a post its ending event loop refuses, a decode stopped part way are the
# close going as it should, not faults.
error_lines() {
  grep -E '^[^ ]+ (error|critical) ' "$1" || true
}
