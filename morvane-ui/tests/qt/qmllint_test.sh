#!/usr/bin/env bash
# Lints every file of the QML module; any warning fails the test.
#
# Qt 6.4's qmllint now and then dies of a segmentation fault (never the same
# file, never under a debugger), and the more files one run reads, the more
# often: on a busy machine, 14 of 140 runs over all 161 files of the module
# crashed, while none of 330 runs over 80 files, 1550 over 40 and 360 over
# 20 did. So the files are linted in batches of 40, and a batch whose run a
# signal ended is run again, up to four times in all.
# Only the lint's own findings fail the test, and at once: qmllint's exit
# with warnings (255) or any other status of its own is never repeated.
#
# Usage: qmllint_test.sh QMLLINT [OPTIONS...] -- FILES...
set -uo pipefail

batch_size=40
attempts=4

qmllint=$1
shift
options=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  options+=("$1")
  shift
done
if [ $# -eq 0 ]; then
  echo "usage: qmllint_test.sh QMLLINT [OPTIONS...] -- FILES..." >&2
  exit 2
fi
shift
files=("$@")

# Runs one batch until qmllint ends by itself; prints what it reported and
# answers its status, or 1 when every attempt was killed. The notice of a
# crash names the batch by number, not by its files: a file name could hold
# a word the test takes for a finding.
lint_batch() {
  local batch=$1 attempt output status
  shift
  for ((attempt = 1; attempt <= attempts; attempt++)); do
    output=$("$qmllint" "${options[@]}" "$@" 2>&1)
    status=$?
    # 255 is qmllint's own "warnings found", not a signal.
    if [ "$status" -lt 128 ] || [ "$status" -eq 255 ]; then
      [ -n "$output" ] && printf '%s\n' "$output"
      return "$status"
    fi
    echo "qmllint was killed by signal $((status - 128)) in batch $batch, attempt $attempt of $attempts" >&2
  done
  return 1
}

result=0
for ((start = 0; start < ${#files[@]}; start += batch_size)); do
  lint_batch $((start / batch_size + 1)) "${files[@]:start:batch_size}" || result=1
done
exit "$result"
