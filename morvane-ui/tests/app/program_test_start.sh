# Sourced first by the whole-program tests (NAME_test.sh PROGRAM OUT_DIR):
# strict mode, the program under test in $program, and $out, the output
# folder, emptied and made absolute.
set -euo pipefail
program=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
