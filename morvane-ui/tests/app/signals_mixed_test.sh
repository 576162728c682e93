#!/usr/bin/env bash
# The same signal again once the close has begun is still the same request;
# the other signal right after the first ends the program at once
# (signals_cases.sh has the cases).
#
# Usage: signals_mixed_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/signals_cases.sh"
edit_case "TERM closing TERM"
other_signal_case
echo "mixed signals passed"
