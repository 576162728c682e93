#!/usr/bin/env bash
# The everyday way to lose an edit, in the real program under a fresh home:
# save "walk", edit it, close the editor (its slot is written), open "walk"
# again from the recent list in the same run and leave it untouched past
# autosave ticks, then quit. Once directly, once with another project made
# and closed in between. Opening "walk" again asks about the closed
# session's edit (dismissed here, which keeps it); the edit is still in a
# slot after the run, and the next start offers it and restores it.
# The questions are answered by the script; run it under xvfb-run (CTest
# does).
#
# Usage: reopened_work_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"
source "$(dirname "$0")/kept_work.sh"
# The worker's ticks are logged at debug level; the script waits until its
# driver has seen them.
export SPDLOG_LEVEL=debug

for between in none new_project; do
  rm -rf "$home/.morvane" "$home/.local" "$home/walk.morvane"
  mkdir -p "$home/.morvane"
  # The shortest autosave period, so ticks come soon while "walk" is open again.
  printf '[general]\nautosave_interval_secs = 5\n' >"$home/.morvane/config.toml"
  walk=$home/walk.morvane
  other=""
  if [ "$between" = new_project ]; then
    other="click launch_screen/new_card
wait AppState.close_pending == false 10000
wait EditorStore.has_path == false 10000
wait-file $out/$between.new_ticked 120000
quit
wait AppState.close_pending == true 10000"
  fi

  # The start asks nothing: the home is new, and a slot this run writes is
  # never offered as an earlier run's, however late the start's offer comes.
  start_run "$between-edit" <<EOF
answer-open $media/tone.wav
answer-save $walk
answer-open $media/beep.wav
dismiss-ask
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
$other
wait launch_screen/recent_list/name[0].text == walk 30000
click launch_screen/recent_list/name[0]
wait AppState.close_pending == false 10000
wait EditorStore.project_name == walk 30000
wait EditorStore.project.media.length == 1 30000
wait-asked 1 30000
wait-file $out/$between.reopen_ticked 120000
quit
wait AppState.close_pending == true 10000
quit
EOF
  # Past an autosave tick with the new project open, and past two with
  # "walk" open again: the states the script waits for.
  if [ "$between" = new_project ]; then mark_after_ticks "new session" 2 1 "$out/$between.new_ticked"; fi
  mark_after_ticks "opened project" 1 2 "$out/$between.reopen_ticked"
  finish_run
  [ "$(questions)" = "Unsaved work for “walk” was kept from an earlier session. Restore it?" ] ||
    fail "$between: the questions were: $(questions)"
  kept=$(grep -l "walk.morvane" "$slots"/*.morvane.meta.json 2>/dev/null | sed 's/\.meta\.json$//' || true)
  [ "$(echo "$kept" | grep -c .)" -eq 1 ] || fail "$between: not one slot for walk: $kept"
  grep -q "beep.wav" "$kept" || fail "$between: walk's slot lacks the edit"

  run "$between-restore" <<EOF
answer-ask Restore
wait-asked 1 30000
wait EditorStore.project_name == walk 30000
wait EditorStore.project.media.length == 2 30000
wait EditorStore.has_path == true
wait EditorStore.dirty == true
quit
wait AppState.close_pending == true 10000
quit
EOF
  # Kept by a close: the start says so, not that the program stopped on its way.
  [ "$(questions)" = "Unsaved work for “walk” was kept when it was closed without saving. Restore it?" ] ||
    fail "$between: the start offered: $(questions)"
  grep -q "restored autosave" "$log" || fail "$between: nothing was restored"
  echo "$between in between: the edit was kept, asked about on reopening, offered at the next start and restored"
done
echo "reopened work passed"
