#!/usr/bin/env bash
# Lints every file of the QML module; any warning fails the test.
# Qt 6.4's qmllint now and then dies of a segmentation fault on this module
# (about one run in twenty, never the same file, never under a debugger):
# a run killed by a signal is repeated once, so only the lint's own
# findings or a second crash fail the test.
#
# Usage: qmllint_test.sh QMLLINT ARGS...
set -uo pipefail
for attempt in 1 2; do
  output=$("$@" 2>&1)
  status=$?
  # 255 is qmllint's own "warnings found", not a signal.
  if [ "$status" -lt 128 ] || [ "$status" -eq 255 ]; then
    printf '%s\n' "$output"
    exit "$status"
  fi
  echo "qmllint was killed by signal $((status - 128)) on attempt $attempt" >&2
done
exit 1
