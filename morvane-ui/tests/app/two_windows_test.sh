#!/usr/bin/env bash
# A second window of the program beside one with unsaved work, in the real
# program under a fresh home. Run A opens the saved project "trip", adds a
# sound and stays open until its autosave has written the edit into a slot.
# Run B starts meanwhile, discards whatever it asks about, opens "trip" from
# the recent list and closes it: A's live slot is no business of B's, so B
# asks nothing and leaves it as it was. Then A closes: its edit is in a slot,
# and the next start offers it (kept by a close) and restores it.
# The questions are answered by the script; run it under xvfb-run (CTest
# does).
#
# Usage: two_windows_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"
source "$(dirname "$0")/kept_work.sh"

mkdir -p "$home/.morvane"
printf '[general]\nautosave_interval_secs = 5\n' >"$home/.morvane/config.toml"

run setup < <(
  new_saved_project "$trip"
  printf 'quit\nwait AppState.close_pending == true 30000\nquit\n'
)
[ -z "$(trip_slots)" ] || fail "setup: a slot was left for the saved project: $(trip_slots)"

# A: trip edited, then open until B is done.
start_run a <<EOF
answer-open $media/beep.wav
wait launch_screen/recent_list/name[0].text == trip 30000
click launch_screen/recent_list/name[0]
wait EditorStore.project_name == trip 30000
wait EditorStore.project.media.length == 1 30000
click library_panel/import_button
wait EditorStore.project.media.length == 2 30000
wait EditorStore.dirty == true
wait-file $out/b.done 180000
quit
wait AppState.close_pending == true 30000
quit
EOF
a_pid=$pid
a_log=$log
# The autosave has kept A's edit once a slot for trip holds it.
until [ -n "$(trip_slots)" ] && grep -q "beep.wav" "$(trip_slots | tail -n 1)"; do
  kill -0 "$a_pid" 2>/dev/null || fail "a: ended before its autosave"
  sleep 0.1
done
a_slot=$(trip_slots)
[ "$(echo "$a_slot" | grep -c .)" -eq 1 ] || fail "a: not one slot for trip: $a_slot"
cp -p "$a_slot" "$out/a.morvane"
cp -p "$a_slot.meta.json" "$out/a.meta.json"

# B: its start looks (the log line says so) before it opens trip; closing
# the editor is answered by the worker after the opening has been served, so
# a question about trip would have been asked by then.
start_run b <<EOF
answer-ask Discard
answer-ask Discard
wait launch_screen/recent_list/name[0].text == trip 30000
wait-file $out/b.offered 60000
click launch_screen/recent_list/name[0]
wait EditorStore.project_name == trip 30000
wait EditorStore.project.media.length == 1 30000
quit
wait AppState.close_pending == true 30000
quit
EOF
mark_when "recovery offer: nothing left by an earlier run" "$out/b.offered"
finish_run
[ -z "$(questions)" ] || fail "b: asked about A's live work: $(questions)"
cmp -s "$a_slot" "$out/a.morvane" && cmp -s "$a_slot.meta.json" "$out/a.meta.json" ||
  fail "b: A's slot changed"
echo "a second window neither offers nor touches the first's live work"

touch "$out/b.done"
pid=$a_pid
log=$a_log
run_name=a
finish_run
slot=$(trip_slots)
[ "$(echo "$slot" | grep -c .)" -eq 1 ] || fail "a: not one slot for trip after its close: $slot"
grep -q "beep.wav" "$slot" || fail "a: the edit is not in its slot"
grep -q '"closed":true' "$slot.meta.json" || fail "a: the slot is not described as kept by a close"

restored_at_next_start next_start
echo "the first window's edit kept when it closed, offered and restored at the next start"
echo "two windows passed"
