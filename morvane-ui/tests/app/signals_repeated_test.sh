#!/usr/bin/env bash
# The same signal twice back to back, as a supervisor that signals the
# program and then its process group sends it, is one request: the close
# goes as for one (signals_cases.sh has the cases).
#
# Usage: signals_repeated_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/signals_cases.sh"
edit_case "TERM TERM"
edit_case "INT INT"
echo "repeated signals passed"
