#!/usr/bin/env bash
# Unsaved edits that cannot be kept are not lost behind the user's back, in
# the real program under a fresh home whose autosave folder cannot be made
# (a file stands where it should be, which no user, root included, can write
# through). A new project gets a sound and the editor is closed: the copy
# cannot be written, so the project stays open and the window says why.
# Closing again leaves without the edits, as the message said; the program
# then quits in order.
# The questions are answered by the script; run it under xvfb-run (CTest
# does).
#
# Usage: unkept_work_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"
source "$(dirname "$0")/kept_work.sh"
# The orderly shutdown's line is a debug one.
export SPDLOG_LEVEL=debug

mkdir -p "$home/.morvane" "$(dirname "$slots")"
printf '[general]\nautosave_enabled = false\n' >"$home/.morvane/config.toml"
echo "not a folder" >"$slots"

run unkept <<EOF
answer-open $media/tone.wav
wait launch_screen/new_card.visible == true 30000
click launch_screen/new_card
wait AppState.close_pending == false 30000
click library_panel/import_button
wait EditorStore.project.media.length == 1 30000
wait EditorStore.dirty == true
quit
wait EditorStore.session_error ~ "couldn't be kept for recovery" 30000
wait AppState.close_pending == false
wait EditorStore.project.media.length == 1
shot $out/unkept.png
key Escape
wait EditorStore.session_error == "" 30000
quit
wait AppState.close_pending == true 30000
quit
EOF
grep -q "the session stays open: its unsaved edits couldn't be kept" "$log" || fail "the first close was not held"
grep -q "the session ends without its unsaved edits, as the user was told" "$log" || fail "the second close was held"
grep -qE "morvane_ui::app: shut down$" "$log" || fail "no orderly shutdown"
[ -f "$slots" ] || fail "the file standing for the folder changed"
echo "an edit that cannot be kept holds the close once and says why"
echo "unkept work passed"
