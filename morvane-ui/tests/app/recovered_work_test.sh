#!/usr/bin/env bash
# Unsaved work an earlier run left is never lost before the user has answered
# for it, in the real program under a fresh home. A first run leaves two
# recovery slots: one for the saved project "trip" with an unsaved edit (a
# second sound), then a newer one for an unsaved project. Then:
#  1. the start offers the newest (the unsaved project's) and it is
#     discarded; "trip" is opened from the recent list, which asks about its
#     own slot; the question is dismissed and the editor closed without an
#     edit: the slot stays as it was;
#  2. the start offers "trip"'s slot (dismissed), opening "trip" does not ask
#     about it again in the same run, an edit and a close: the slot stays as
#     it was and the edit is kept in a slot of its own;
#  3. the start offers that newer copy (discarded), opening "trip" asks about
#     the first one, and Restore brings back its second sound under the
#     project's path.
# The questions are answered by the script; run it under xvfb-run (CTest
# does).
#
# Usage: recovered_work_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"
source "$(dirname "$0")/kept_work.sh"
mkdir -p "$home/.morvane"
# Only closing the editor writes a slot.
printf '[general]\nautosave_enabled = false\n' >"$home/.morvane/config.toml"
ffmpeg -v error -f lavfi -i sine=frequency=660:duration=1 "$media/later.wav"

# The questions asked, one line each: the project's name in them.
questions() { grep -o 'script: asked "Restore unsaved work?": .*' "$log" | sed 's/.*work for “\(.*\)” was.*/\1/'; }

# The start's question comes from a timer of its own: each run waits until
# it has been asked before opening "trip", so the first queued answer is the
# start's, and until the opening's question has been asked before closing.
# The setup run is asked nothing: its home is new, and the slots it writes
# are this run's, which the start never offers, however late its timer
# fires.

run setup <<EOF
answer-open $media/tone.wav
answer-save $trip
answer-open $media/beep.wav
answer-open $media/later.wav
wait launch_screen/new_card.visible == true 30000
click launch_screen/new_card
wait AppState.close_pending == false 10000
click library_panel/import_button
wait EditorStore.project.media.length == 1 30000
key Ctrl+S
wait EditorStore.has_path == true 30000
wait EditorStore.dirty == false 30000
click library_panel/import_button
wait EditorStore.project.media.length == 2 30000
wait EditorStore.dirty == true
quit
wait AppState.close_pending == true 10000
click launch_screen/new_card
wait AppState.close_pending == false 10000
wait EditorStore.has_path == false 10000
click library_panel/import_button
wait EditorStore.project.media.length == 1 30000
wait EditorStore.dirty == true
quit
wait AppState.close_pending == true 10000
quit
EOF
kept=$(trip_slots)
[ "$(echo "$kept" | grep -c .)" -eq 1 ] || fail "setup: not one slot for trip: $kept"
grep -q "beep.wav" "$kept" || fail "setup: trip's slot lacks its unsaved sound"
unsaved=$(grep -l '"source":null' "$slots"/*.morvane.meta.json | sed 's/\.meta\.json$//')
[ -n "$unsaved" ] || fail "setup: no slot for the unsaved project"
[ "$unsaved" -nt "$kept" ] || fail "setup: the unsaved project's slot is not the newest"
cp -p "$kept" "$out/kept.morvane"
cp -p "$kept.meta.json" "$out/kept.meta.json"
# The slot as the first run left it: its bytes, description and time.
unchanged() {
  cmp -s "$kept" "$out/kept.morvane" && cmp -s "$kept.meta.json" "$out/kept.meta.json" &&
    [ "$(stat -c %Y.%y "$kept")" = "$(stat -c %Y.%y "$out/kept.morvane")" ]
}

# 1. The reported sequence.
run opened_unedited <<EOF
answer-ask Discard
dismiss-ask
wait launch_screen/recent_list/name[0].text == trip 30000
wait-asked 1 30000
click launch_screen/recent_list/name[0]
wait AppState.close_pending == false 10000
wait EditorStore.project_name == trip 30000
wait EditorStore.project.media.length == 1 30000
wait-asked 2 30000
quit
wait AppState.close_pending == true 10000
quit
EOF
[ "$(questions | tr '\n' '|')" = "an unsaved project|trip|" ] || fail "1: the questions were: $(questions)"
[ ! -e "$unsaved" ] || fail "1: the discarded slot is still there"
unchanged || fail "1: trip's slot changed before it was answered for"
echo "1. opened from the recent list, question dismissed, closed without an edit: the slot stays"

# 2. Opened, edited and closed while the slot waits.
run opened_edited <<EOF
dismiss-ask
dismiss-ask
answer-open $media/later.wav
wait launch_screen/recent_list/name[0].text == trip 30000
wait-asked 1 30000
click launch_screen/recent_list/name[0]
wait AppState.close_pending == false 10000
wait EditorStore.project.media.length == 1 30000
click library_panel/import_button
wait EditorStore.project.media.length == 2 30000
wait EditorStore.dirty == true
quit
wait AppState.close_pending == true 10000
quit
EOF
# The close is answered by the worker after the opening was served, so a
# second question would have been asked by then.
[ "$(questions | tr '\n' '|')" = "trip|" ] || fail "2: the questions were: $(questions)"
unchanged || fail "2: trip's slot changed before it was answered for"
edited=$(trip_slots | grep -v -x -F "$kept" || true)
[ "$(echo "$edited" | grep -c .)" -eq 1 ] || fail "2: the edit is not in one slot of its own: $(trip_slots)"
grep -q "later.wav" "$edited" || fail "2: the new slot lacks the edit"
echo "2. opened, edited and closed: the waiting slot stays, the edit has a slot of its own"

# 3. The newer copy discarded at the start, the first one restored on opening.
run restored <<EOF
answer-ask Discard
answer-ask Restore
wait launch_screen/recent_list/name[0].text == trip 30000
wait-asked 1 30000
click launch_screen/recent_list/name[0]
wait AppState.close_pending == false 10000
wait-asked 2 30000
wait EditorStore.project.media.length == 2 30000
wait EditorStore.project_name == trip
wait EditorStore.has_path == true
wait EditorStore.dirty == true
quit
wait AppState.close_pending == true 10000
quit
EOF
[ "$(questions | tr '\n' '|')" = "trip|trip|" ] || fail "3: the questions were: $(questions)"
[ ! -e "$edited" ] || fail "3: the discarded copy is still there"
grep -q "restored autosave" "$log" || fail "3: nothing was restored"
echo "3. the newer copy discarded at the start, the first restored when its project opened"
echo "recovered work passed"
