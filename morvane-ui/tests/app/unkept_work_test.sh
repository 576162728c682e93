#!/usr/bin/env bash
# Unsaved edits that cannot be kept are not lost behind the user's back, in
# the real program under a fresh home whose autosave folder cannot be made
# (a file stands where it should be, which no user, root included, can write
# through).
# 1. A new project gets a sound and the editor is closed twice at once (two
#    clicks on the close button while the worker is busy): the copy cannot
#    be written, so both closes are held, the project stays open with its
#    sound and the window says why. Once the user has dismissed the message,
#    closing again leaves without the edits, as the message said. The folder
#    is then put back: the autosave ticks that follow write nothing of the
#    ended session, and the next start has nothing to offer.
# 2. The folder is put back while the message stands, and the editor is
#    closed again without dismissing it: the close keeps the edit, and the
#    message, no longer true, is gone by the time the launch screen shows.
#    The next start offers the edit and restores it.
# 3. A termination signal while the edits cannot be kept ends the program,
#    says so in the log and ends with status 1.
# The questions are answered by the script; run it under xvfb-run (CTest
# does).
#
# Usage: unkept_work_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"
source "$(dirname "$0")/kept_work.sh"
# The orderly shutdown's line and the autosave ticks are debug ones.
export SPDLOG_LEVEL=debug

mkdir -p "$home/.morvane" "$(dirname "$slots")"
# The shortest interval, so that the ticks after the folder is back come soon.
printf '[general]\nautosave_enabled = true\nautosave_interval_secs = 5\n' >"$home/.morvane/config.toml"
echo "not a folder" >"$slots"

# A new project with one sound, unsaved.
new_with_sound="answer-open $media/tone.wav
wait launch_screen/new_card.visible == true 30000
click launch_screen/new_card
wait AppState.close_pending == false 30000
click library_panel/import_button
wait EditorStore.project.media.length == 1 30000
wait EditorStore.dirty == true"

start_run unkept <<EOF
$new_with_sound
quit
quit
wait EditorStore.session_error ~ "couldn't be kept for recovery" 30000
wait AppState.close_pending == false
wait EditorStore.project.media.length == 1
shot $out/unkept.png
key Escape
wait EditorStore.session_error == "" 30000
quit
wait AppState.close_pending == true 30000
wait-file $out/ticked 120000
quit
EOF
# Once the user has left without the edits, the folder comes back; three
# ticks after that line, at least two ran with the folder there.
mark_when "the session ends without its unsaved edits, as the user was told" "$out/left"
rm -f "$slots"
mkdir -p "$slots"
mark_after_ticks "the session ends without its unsaved edits, as the user was told" 1 3 "$out/ticked"
finish_run
[ "$(grep -c "the session stays open: its unsaved edits couldn't be kept" "$log")" -eq 2 ] ||
  fail "the two closes were not both held"
grep -q "the user dismissed the message that unsaved edits couldn't be kept" "$log" || fail "the dismissal was not heard"
grep -qE "morvane_ui::app: shut down$" "$log" || fail "no orderly shutdown"
[ -z "$(find "$slots" -name '*.morvane*')" ] || fail "the ended session's edits were written later: $(ls -A "$slots")"
echo "two closes at once are both held; after the message, the close leaves without the edits and nothing writes them later"

start_run next_start <<EOF
wait AppState.close_pending == true 30000
wait-file $out/offered 60000
quit
EOF
mark_when "recovery offer" "$out/offered"
finish_run
grep -q "recovery offer: nothing left by an earlier run" "$log" || fail "the next start offered something"
[ -z "$(questions)" ] || fail "the next start asked: $(questions)"

# The folder put back while the message stands. Without the autosave
# timer, only the second close can keep the edit.
printf '[general]\nautosave_enabled = false\n' >"$home/.morvane/config.toml"
rm -rf "$slots"
echo "not a folder" >"$slots"
start_run back <<EOF
$(new_saved_project "$trip" "$media/beep.wav")
quit
wait EditorStore.session_error ~ "couldn't be kept for recovery" 30000
wait-file $out/back 60000
wait EditorStore.session_error ~ "couldn't be kept for recovery" 0
quit
wait AppState.close_pending == true 30000
wait EditorStore.session_error == "" 0
quit
EOF
mark_when "the session stays open: its unsaved edits couldn't be kept" "$out/held"
rm -f "$slots"
mkdir -p "$slots"
touch "$out/back"
finish_run
[ "$(grep -c "the session stays open: its unsaved edits couldn't be kept" "$log")" -eq 1 ] ||
  fail "the close after the folder came back was held"
grep -q "the user dismissed the message" "$log" && fail "the message was dismissed by the user"
kept=$(trip_slots | tail -n 1)
[ -n "$kept" ] && grep -q "beep.wav" "$kept" || fail "the edit is in no slot: $(ls -A "$slots")"
echo "the folder put back while the message stands: the next close keeps the edit and the message goes"
restored_at_next_start back_restored

# A termination signal while the folder cannot be written.
rm -rf "$slots"
echo "not a folder" >"$slots"
start_run terminated <<EOF
$new_with_sound
wait-file $out/never 200000
EOF
mark_when "imported media into pool" "$out/imported"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 1 ] || fail "the program ended with status $status, not 1, after a signal lost the edits"
grep -q "the program ends without the unsaved edits to “untitled”: they couldn't be kept for recovery (" "$log" ||
  fail "the lost edits were not logged as such"
grep -q "failed to tell" "$log" && fail "the worker tried to show a message after the window was gone"
echo "a signal whose edits cannot be kept says so and ends with status $status"
echo "unkept work passed"
