# Sourced by the whole-program tests that drive the program with a script:
# $program, $out and fail come from program_test_start.sh.

# run NAME [ARGS...]: runs the program on the script read from standard
# input, to its end; its output goes to $out/NAME.log ($log).
run() {
  local name=$1
  shift
  cat >"$out/$name.script"
  log=$out/$name.log
  (cd "$out" && timeout 240 "$program" --size 1600x1000 "$@" --script "$out/$name.script") >"$log" 2>&1 ||
    fail "$name: the program failed"
}

# end_started_program_on_exit: for the tests that use start_run, an exit
# trap that also ends the program a failed check left running ($pid), then
# removes $home as program_test_start.sh's own trap does.
end_started_program_on_exit() {
  pid=""
  trap 'if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi; rm -rf "$home"' EXIT
}

# start_run NAME [ARGS...]: the same in the background ($pid, $log), for
# the pointer to act meanwhile (x_pointer.sh); finish_run waits for its end.
start_run() {
  local name=$1
  shift
  cat >"$out/$name.script"
  log=$out/$name.log
  run_name=$name
  (cd "$out" && exec "$program" --size 1600x1000 "$@" --script "$out/$name.script") >"$log" 2>&1 &
  pid=$!
}
finish_run() {
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "$run_name: the program ended with status $status"
}

# Script lines for the edit runs, written into their scripts with $(...):
# to_frame N: N frame steps to the right from the start; the selection let
# go of first, as the arrows would nudge a selected clip.
to_frame() {
  echo "key Escape"
  echo "key Home"
  echo "wait TimelineStore.playhead == 0"
  for _ in $(seq "$1"); do echo "key Right"; done
  echo "wait TimelineStore.playhead == $1"
}

# select_clip N [ID]: a click on the first lane's clip N, then a wait until
# it alone is selected (and is the clip ID).
select_clip() {
  echo "click timeline_panel.item.lanes[0].clips[$1]@10,10"
  echo "wait TimelineStore.selection_ids.length == 1"
  if [ $# -gt 1 ]; then echo "wait TimelineStore.selection_ids[0] == $2"; fi
}

# build_one_clip_project MEDIA [LIMIT_MS]: a new project with MEDIA imported
# through the file panel's scripted answer and dragged onto the timeline,
# saved at $project; each wait fails after LIMIT_MS where it is given, else
# after the script's default.
build_one_clip_project() {
  local limit=${2:+ $2}
  run build <<EOF
wait launch_screen/new_card.visible == true$limit
click launch_screen/new_card
wait main_editor_view.visible == true$limit
wait AppState.close_pending == false$limit
answer-open $1
click library_panel/import_button
wait EditorStore.project.media.length == 1$limit
drag media_grid/touch_area[0] timeline_panel.item.lanes_box@20,40
wait EditorStore.project.sequence.tracks.length == 1$limit
wait EditorStore.project.sequence.tracks[0].clips.length == 1$limit
answer-save $project
key Ctrl+S
wait EditorStore.has_path == true$limit
wait EditorStore.dirty == false$limit
quit
wait AppState.close_pending == true$limit
quit
EOF
}
