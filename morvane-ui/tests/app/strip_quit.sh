# Sourced by the tests that quit while the strip worker decodes, after
# program_test_start.sh.
#
# quit_while_decoding MEDIA KIND [STEPS]: a new project imports MEDIA, runs
# STEPS (script lines, each ending in a newline; the filmstrip's zoom) and
# drops it on the timeline; as soon as the strip worker has begun decoding,
# the user closes the editor and then the program. The program must end
# with success after an orderly shutdown with no error in its log, the
# worker saying that a stop ended its KIND decode ("filmstrip", "waveform")
# part way, and none of the shutdown's bounded waits having run out.
quit_while_decoding() {
  local media=$1 kind=$2 steps=${3:-}
  cat >"$out/quit.script" <<SCRIPT
wait launch_screen/new_card.visible == true 60000
click launch_screen/new_card
wait main_editor_view.visible == true 60000
wait AppState.close_pending == false 60000
answer-open $media
click library_panel/import_button
wait EditorStore.project.media.length == 1 60000
${steps}drag media_grid/touch_area[0] timeline_panel.item.lanes_box@20,40
wait EditorStore.project.sequence.tracks.length >= 1 60000
wait StripBackend.decodes_running > 0 60000
quit
wait AppState.close_pending == true 60000
quit
SCRIPT

  log=$out/quit.log
  local status=0
  (cd "$out" && timeout 120 "$program" --size 1600x1000 --script "$out/quit.script") >"$log" 2>&1 || status=$?

  [ "$status" -eq 0 ] || fail "the program ended with status $status"
  grep -q "strip worker registered media" "$log" || fail "the media never reached the strip worker"
  grep -qE "morvane_ui::strips: $kind decode stopped part way media_id=" "$log" ||
    fail "no $kind decode was stopped part way"
  if grep -E "still running|still busy" "$log" >"$out/held.txt"; then
    fail "the shutdown left work running: $(cat "$out/held.txt")"
  fi
  grep -qE "morvane_ui::app: shut down$" "$log" || fail "no orderly shutdown"
  # Tiles decoded for a window that is gone are the close going as it
  # should, not faults.
  local errors
  errors=$(error_lines "$log")
  [ -z "$errors" ] || fail "the close logged errors:"$'\n'"$errors"
}
