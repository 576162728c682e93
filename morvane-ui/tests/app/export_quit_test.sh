#!/usr/bin/env bash
# Quitting the real program while an export runs: under a fresh home, a new
# project gets ten minutes of sound on its timeline, an export of it starts,
# and as soon as frames are being written the user closes the editor and then
# the program. The export must be stopped and waited for, not left running
# while the program's static destructors run: the program ends with success
# after an orderly shutdown, the job reports itself cancelled, the export
# folder holds neither the file nor a temporary one, and the log holds no
# line at error level. Run it under xvfb-run (CTest does).
#
# Usage: export_quit_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"

export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy SPDLOG_LEVEL=debug
mkdir -p "$home/.morvane"
# Only the close may write a slot.
printf '[general]\nautosave_enabled = false\n' >"$home/.morvane/config.toml"

# Ten minutes of sound, small on disk: an export of it takes far longer than
# the steps below.
ffmpeg -v error -f lavfi -i sine=frequency=440:duration=600:sample_rate=8000 -ac 1 -c:a aac -b:a 16k \
  "$home/long.m4a"
exports=$home/exports
mkdir -p "$exports"

cat >"$out/quit.script" <<SCRIPT
wait launch_screen/new_card.visible == true
click launch_screen/new_card
wait main_editor_view.visible == true
wait AppState.close_pending == false
answer-open $home/long.m4a
click library_panel/import_button
wait EditorStore.project.media.length == 1
drag media_grid/touch_area[0] timeline_panel.item.lanes_box@20,40
wait EditorStore.project.sequence.tracks.length >= 1
click title_bar.export_button
wait export_dialog/browse_button.visible == true
answer-save $exports/long.mp4
click export_dialog/browse_button
wait ExportBackend.output_path == $exports/long.mp4
click export_dialog/export_button
wait ExportBackend.running == true
wait ExportBackend.frames_done > 0 20000
shot exporting.png
quit
wait AppState.close_pending == true
quit
SCRIPT

log=$out/quit.log
status=0
(cd "$out" && timeout 120 "$program" --size 1600x1000 --script "$out/quit.script") >"$log" 2>&1 || status=$?

failed() {
  grep -v "^$" "$log" | tail -n 30
  echo "$1"
  exit 1
}
[ "$status" -eq 0 ] || failed "the program ended with status $status"
grep -q "export job started" "$log" || failed "no export started"
grep -q "export job cancelled" "$log" || failed "the export was not stopped before the program ended"
grep -qE "morvane_ui::app: shut down$" "$log" || failed "the shutdown left work running"
# The job's last state, posted as the program ends, finds the interface gone:
# that is the close going as it should.
errors=$(error_lines "$log")
[ -z "$errors" ] || failed "the close logged errors:"$'\n'"$errors"
leftover=$(ls -A "$exports")
[ -z "$leftover" ] || failed "the export folder still holds: $leftover"
echo "export quit passed"
