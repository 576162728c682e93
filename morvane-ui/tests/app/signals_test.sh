#!/usr/bin/env bash
# SIGTERM and SIGINT, once each, close the real program as its own close
# does, with the unsaved edit kept in an autosave slot that the next start
# offers back (signals_cases.sh has the cases).
#
# Usage: signals_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/signals_cases.sh"
edit_case TERM
edit_case INT
echo "signals passed"
