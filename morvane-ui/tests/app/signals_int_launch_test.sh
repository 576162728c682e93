#!/usr/bin/env bash
# SIGINT at moments after the launch screen's event loop runs, while
# what the start set off by itself may still be under way: the close ends
# in order and writes no slot (signals_cases.sh has the cases).
#
# Usage: signals_int_launch_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/signals_cases.sh"
signal_at_each_moment INT launch
echo "SIGINT on the launch screen passed"
