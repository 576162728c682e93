#!/usr/bin/env bash
# SIGINT at moments after a new project's first edit: the close ends
# in order with the edit in a slot (signals_cases.sh has the cases).
#
# Usage: signals_int_editor_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/signals_cases.sh"
signal_at_each_moment INT editor
echo "SIGINT in the editor passed"
