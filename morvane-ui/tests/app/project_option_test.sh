#!/usr/bin/env bash
# `--project` after a run that left unsaved work for that project, in the real
# program under a fresh home. A first run saves "trip", adds a second sound
# and closes the editor, which keeps the edit in a slot. The next run starts
# with `--project trip.morvane`: the opening and the start's offer find the
# same slot, and it is asked about once; Restore brings the edit back, and a
# Discard queued for any further question is never used. The edit is still
# in a slot when that run ends, and the start after it says it was kept by a
# close (not that the program stopped on its way) and restores it.
# The questions are answered by the script; run it under xvfb-run (CTest
# does).
#
# Usage: project_option_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"
source "$(dirname "$0")/kept_work.sh"

mkdir -p "$home/.morvane"
# Only closing the editor writes a slot.
printf '[general]\nautosave_enabled = false\n' >"$home/.morvane/config.toml"

run setup < <(
  new_saved_project "$trip" "$media/beep.wav"
  printf 'quit\nwait AppState.close_pending == true 30000\nquit\n'
)
kept=$(trip_slots)
[ "$(echo "$kept" | grep -c .)" -eq 1 ] || fail "setup: not one slot for trip: $kept"
grep -q "beep.wav" "$kept" || fail "setup: trip's slot lacks its unsaved sound"
grep -q '"closed":true' "$kept.meta.json" || fail "setup: the slot is not described as kept by a close"

# The start's offer comes from a timer of its own; the script waits until
# the worker has looked (its log line), so a second question would have
# been asked by then.
start_run opened --project "$trip" <<EOF
answer-ask Restore
answer-ask Discard
wait-asked 1 60000
wait EditorStore.project.media.length == 2 60000
wait EditorStore.dirty == true 30000
wait-file $out/opened.offered 60000
quit
wait AppState.close_pending == true 30000
quit
EOF
mark_when "recovery offer: nothing left by an earlier run" "$out/opened.offered"
finish_run
[ "$(questions | grep -c .)" -eq 1 ] || fail "opened: the questions were: $(questions)"
questions | grep -q "Unsaved work for “trip” was kept from an earlier session" ||
  fail "opened: the question was: $(questions)"
grep -q "restored autosave" "$log" || fail "opened: nothing was restored"
slot=$(trip_slots)
[ "$(echo "$slot" | grep -c .)" -eq 1 ] || fail "opened: not one slot for trip: $slot"
grep -q "beep.wav" "$slot" || fail "opened: the restored edit is not in a slot"
echo "--project: one question about the slot, the edit restored and kept in a slot"

restored_at_next_start next_start
echo "the next start: kept by a close, said so, restored"
echo "project option passed"
