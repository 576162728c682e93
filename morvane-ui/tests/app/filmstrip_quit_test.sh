#!/usr/bin/env bash
# Quitting the real program while the filmstrip of a long clip is being
# decoded: under a fresh home, a new project's timeline is zoomed out and
# then gets a five-minute clip, so that the very first filmstrip asked for
# is many tiles, each a seek and a long decode of its own, and as soon as
# the strip worker has begun decoding it the user closes the editor and then
# the program. The strip worker must be
# stopped and waited for: neither left decoding while the program's static
# destructors run, nor waited for until it has served its queue or finished
# the decode in hand, which it says it stopped part way. The program ends
# with success after an orderly shutdown, none of its bounded waits having
# run out. Run it under xvfb-run (CTest does).
#
# Usage: filmstrip_quit_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"

export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy SPDLOG_LEVEL=debug
mkdir -p "$home/.morvane"
# Only the close may write a slot.
printf '[general]\nautosave_enabled = false\n' >"$home/.morvane/config.toml"

# One keyframe: five seconds of busy 4K pictures, then grey ones a second
# apart, small on disk. Every tile past the first seconds seeks back to the
# start and decodes 120 of the busy pictures, about a second's work on its
# own, so the strip takes far longer than the steps from its start to the
# stop.
ffmpeg -v error -f lavfi -i testsrc2=size=3840x2160:rate=25:duration=5 \
  -f lavfi -i color=c=gray:size=3840x2160:rate=1:duration=295 -filter_complex "[0:v][1:v]concat=n=2:v=1:a=0" \
  -fps_mode vfr -c:v libx264 -preset ultrafast -crf 40 -g 100000 -sc_threshold 0 -pix_fmt yuv420p "$home/long.mp4"

cat >"$out/quit.script" <<SCRIPT
wait launch_screen/new_card.visible == true 60000
click launch_screen/new_card
wait main_editor_view.visible == true 60000
wait AppState.close_pending == false 60000
answer-open $home/long.mp4
click library_panel/import_button
wait EditorStore.project.media.length == 1 60000
wheel timeline_panel.item.lanes_box@20,40 -120 ctrl
wheel timeline_panel.item.lanes_box@20,40 -120 ctrl
wheel timeline_panel.item.lanes_box@20,40 -120 ctrl
wait TimelineStore.zoom < 1 60000
drag media_grid/touch_area[0] timeline_panel.item.lanes_box@20,40
wait EditorStore.project.sequence.tracks.length >= 1 60000
wait StripBackend.decodes_running > 0 60000
quit
wait AppState.close_pending == true 60000
quit
SCRIPT

log=$out/quit.log
status=0
(cd "$out" && timeout 120 "$program" --size 1600x1000 --script "$out/quit.script") >"$log" 2>&1 || status=$?

[ "$status" -eq 0 ] || fail "the program ended with status $status"
grep -q "strip worker registered media" "$log" || fail "the clip never reached the strip worker"
grep -qE "morvane_ui::strips: filmstrip decode stopped part way media_id=" "$log" ||
  fail "no filmstrip decode was stopped part way"
if grep -E "still running|still busy" "$log" >"$out/held.txt"; then
  fail "the shutdown left work running: $(cat "$out/held.txt")"
fi
grep -qE "morvane_ui::app: shut down$" "$log" || fail "no orderly shutdown"
echo "filmstrip quit passed"
