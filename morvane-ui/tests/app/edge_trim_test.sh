#!/usr/bin/env bash
# Trims dragged past the visible timeline's edges scroll it, in the real
# program under a fresh home, with the pointer moved and pressed through the
# X server (xdotool), and each reaches the media's edge in one drag. A first
# run imports a 20 s video at the timeline's rate (24 frames a second) and
# puts it on the main track, Magnet on (the default); the saved file then
# makes it the middle 5 s of the media, from source frame 240, at tick 0.
# A second run drags its start out to the screen's left edge, far short of
# the 10 s the start can come back out by (the timeline's start is at the
# lanes' left edge and the window at the screen's): held there, the trim
# goes on until the clip starts at the media's first frame. Its end is then
# dragged out past the lanes' right edge and held, the timeline scrolling
# after it, until the clip ends at the media's last frame. Saved after each
# drag, the file must hold the whole media, and a click on the ruler after
# the scrolled drag must put the playhead where it was clicked. Run it under
# xvfb-run (CTest does).
#
# Usage: edge_trim_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"
source "$(dirname "$0")/x_pointer.sh"
source "$(dirname "$0")/x_keys.sh"
source "$(dirname "$0")/script_run.sh"
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under xvfb-run"; exit 1; }

export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy SPDLOG_LEVEL=info

end_started_program_on_exit

media=$home/media
mkdir -p "$media"
ffmpeg -v error -f lavfi -i testsrc2=size=320x240:rate=24:duration=20 -c:v libx264 -pix_fmt yuv420p "$media/clip.mp4"
project=$home/edges.morvane

build_one_clip_project "$media/clip.mp4" 30000
test -s "$project" || fail "no project file was saved"

/usr/bin/python3 - "$project" <<'PY' || fail "the built project could not be trimmed to the media's middle"
import json, sys

path = sys.argv[1]
project = json.load(open(path))
clips = [clip for _, track in project["timeline"]["tracks"] for _, clip in track["clips"]]
if len(clips) != 1:
    sys.exit(f"the built project holds {len(clips)} clips, not one")
clip = clips[0]
if clip["content"]["Media"]["source"]["duration"]["value"] != 480:
    sys.exit(f"the clip is {clip['content']['Media']['source']['duration']['value']} frames long, not 480")
clip["content"]["Media"]["source"]["start"]["value"] = 240
clip["content"]["Media"]["source"]["duration"]["value"] = 120
clip["timeline"]["start"]["value"] = 0
clip["timeline"]["duration"]["value"] = 120
json.dump(project, open(path, "w"), indent=2)
PY

# check FILE START DURATION: the saved clip starts at tick 0 and shows the
# media from source frame START for DURATION frames.
check() {
  /usr/bin/python3 - "$@" <<'PY'
import json, sys

project = json.load(open(sys.argv[1]))
start, duration = int(sys.argv[2]), int(sys.argv[3])
clips = [clip for _, track in project["timeline"]["tracks"] for _, clip in track["clips"]]
if len(clips) != 1:
    sys.exit(f"{len(clips)} clips saved, not one")
clip = clips[0]
got = (clip["timeline"]["start"]["value"], clip["content"]["Media"]["source"]["start"]["value"],
       clip["content"]["Media"]["source"]["duration"]["value"], clip["timeline"]["duration"]["value"])
if got != (0, start, duration, duration):
    sys.exit(f"saved at tick {got[0]} from source frame {got[1]} for {got[2]} frames ({got[3]} ticks), "
             f"not at tick 0 from frame {start} for {duration}")
print(f"at tick 0 from source frame {start} for {duration} frames")
PY
}

# The script says where the clip's edges are and waits, pointer held, for
# the live trim to reach the media's edge; the shell presses, drags, holds
# and lets go. After the second drag it reports where the ruler is and,
# after the shell's click on it, where the playhead's head is.
clip0="timeline_panel.item.lanes[0].clips[0]"
row="EditorStore.project.sequence.tracks[0].clips[0]"
trim="timeline_panel.item.clip_trim"
start_run edit --project "$project" <<EOF
wait main_editor_view.visible == true 30000
wait EditorStore.project.sequence.tracks[0].clips.length == 1 30000
wait TimelineStore.magnet == true
locate $clip0@2,8 30000
wait $trim.length == 360 60000
wait-file $out/start-reached 60000
wait $row.timeline.duration.value == 360 30000
key Ctrl+S
wait EditorStore.dirty == false 30000
wait-file $out/start-checked 60000
locate $clip0.right_handle@4,8 30000
wait $trim.length == 480 60000
wait timeline_panel.item.ruler.scroll_x < 0
wait-file $out/end-reached 60000
wait $row.timeline.duration.value == 480 30000
key Ctrl+S
wait EditorStore.dirty == false 30000
locate timeline_panel.item.ruler@0,15 30000
wait-file $out/ruler-clicked 60000
locate timeline_panel.item.ruler.playhead_head 30000
wait-file $out/end-checked 60000
quit
wait AppState.close_pending == true 30000
quit
EOF

# press_and_hold TARGET NTH X_TO STEP: presses at the NTH reported position
# of TARGET and moves the pointer to screen x X_TO in small steps, leaving
# the button down.
press_and_hold() {
  local x y at_x
  read -r x y <<<"$(position "$1" "$2")"
  xdotool mousemove --sync "$x" "$y"
  sleep 0.2
  xdotool mousedown 1
  at_x=$x
  while [ "$at_x" -ne "$3" ]; do
    at_x=$((at_x + $4))
    if { [ "$4" -lt 0 ] && [ "$at_x" -lt "$3" ]; } || { [ "$4" -gt 0 ] && [ "$at_x" -gt "$3" ]; }; then at_x=$3; fi
    xdotool mousemove --sync "$at_x" "$y"
    sleep 0.03
  done
}

read -r screen_w _ <<<"$(xdpyinfo 2>/dev/null | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')"
focus_window >/dev/null

# The start, out to the screen's left edge: the timeline cannot scroll
# before its start, the trim goes on while the pointer is held there.
press_and_hold "$clip0" 1 0 -20
at start-reached
xdotool mouseup 1
done_with start-reached
at start-checked
cp "$project" "$out/start.morvane"
check "$project" 0 360 || fail "the start dragged out to the screen's edge did not reach the media's start"
done_with start-checked

# The end, out past the lanes' right edge to the screen's: the timeline
# scrolls after it until the trim reaches the media's end.
press_and_hold "$clip0.right_handle" 1 $((screen_w - 1)) 20
at end-reached
xdotool mouseup 1
done_with end-reached

# The ruler, clicked a third of the way along, well away from the clip's
# edges, which a click within the snap distance would snap to.
read -r ruler_x ruler_y <<<"$(position timeline_panel.item.ruler)"
click_x=$((ruler_x + 400))
xdotool mousemove --sync "$click_x" "$ruler_y"
sleep 0.2
xdotool click 1
done_with ruler-clicked
read -r head_x _ <<<"$(position timeline_panel.item.ruler.playhead_head)"
# The head's centre is the playhead's tick, within a tick (3 px at the
# default zoom) of the click.
[ $((head_x - click_x)) -le 3 ] && [ $((click_x - head_x)) -le 3 ] ||
  fail "the ruler clicked at x $click_x put the playhead at x $head_x"
cp "$project" "$out/end.morvane"
check "$project" 0 480 || fail "the end dragged past the timeline's edge did not reach the media's end"
done_with end-checked

finish_run
echo "edge trim passed: the start and the end dragged past the timeline's edges reach the media's edges in one drag"
