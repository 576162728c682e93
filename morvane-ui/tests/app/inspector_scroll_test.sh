#!/usr/bin/env bash
# The visual inspector draws only inside its panel while its column scrolls,
# in the real program, with the clip picked and the column scrolled through
# the X server's own pointer and wheel (xdotool). The project holds a video
# clip with two effects whose rotation, opacity and position are keyframed,
# so every transform row has its keyframe arrows and diamond and the column
# is longer than the panel. The screen is captured with the project
# inspector showing, with the clip picked, with its column wheeled down to
# its end and wheeled back to its start, each time once the window has been
# hidden and shown again, as when a window over it goes away: the window's
# header above the panel (its title bar and menus, the tops of the other
# panels) and the timeline below the panel must look the same in every
# capture. In a 1920 x 1080 window, and in a 1366 x 768 one, where the
# transform rows start below the panel too. Run it under xvfb-run (CTest
# does).
#
# Usage: inspector_scroll_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"
source "$(dirname "$0")/x_pointer.sh"
source "$(dirname "$0")/x_keys.sh"
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under xvfb-run"; exit 1; }

pid=""
cleanup() {
  if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT
export SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb

media=$home/media
mkdir -p "$media"
ffmpeg -v error -f lavfi -i testsrc2=size=320x240:rate=30:duration=5 -c:v libx264 -pix_fmt yuv420p "$media/clip.mp4"
project=$home/keyframed.morvane
python3 - "$media/clip.mp4" "$project" <<'PY'
import json, sys
media, path = sys.argv[1], sys.argv[2]
rate = {"num": 30, "den": 1}
def span(start, frames):
    return {"start": {"value": start, "rate": rate}, "duration": {"value": frames, "rate": rate}}
def keyed(*keys):
    return {"kf": [{"t": t, "v": v} for t, v in keys]}
clip = {
    "id": 100,
    "content": {"Media": {"media": 1, "source": span(0, 150)}},
    "timeline": span(0, 150),
    "link": None,
    "transform": {
        "position": keyed((0, [0.0, 0.0]), (120, [0.2, -0.1])),
        "scale": 1.0,
        "rotation": keyed((0, 0.0), (120, 45.0)),
        "opacity": keyed((0, 1.0), (120, 0.5)),
    },
    "effects": [{"effect_id": "gaussian_blur", "params": [["radius", 12.0]]},
                {"effect_id": "vignette", "params": [["amount", 0.45]]}],
}
project = {
    "schema": {"version": 2, "kind": "morvane.project"},
    "id": 1,
    "name": "Keyframed",
    "metadata": {},
    "media": [[1, {"id": 1, "path": media, "width": 320, "height": 240, "frame_rate": rate,
                   "duration": {"value": 150, "rate": rate}, "has_audio": False}]],
    "timeline": {
        "frame_rate": rate,
        "tracks": [[11, {"id": 11, "kind": "Video", "name": "Video", "enabled": True, "muted": False,
                         "locked": False, "duck_source": False, "clips": [[100, clip]]}]],
        "order": [11],
        "clip_index": [[100, 11]],
        "markers": [],
        "canvas": {"aspect": "16:9", "background": [0, 0, 0]},
    },
}
json.dump(project, open(path, "w"), indent=1)
PY

main_window() { { xdotool search --onlyvisible --name '^Morvane$' 2>/dev/null || true; } | head -n1; }

# region NAME PART REGION: PART, the region REGION, of the capture NAME.
region() { convert "$out/$1.png" -crop "$3" +repage "$out/$1_$2.png"; }
# differing NAME PART: how many pixels of PART differ between the capture
# NAME and the first one.
differing() {
  local count
  count=$(compare -metric AE "$out/project_$2.png" "$out/$1_$2.png" "$out/$1_$2.diff.png" 2>&1 || true)
  echo "${count%% *}"
}

# The program paints a changed spot into its window's picture and puts only
# that spot on the screen, but the whole picture each time the window shows
# anew (a window over it went away): hidden and shown again, the window
# shows all its picture holds, also what was painted and never put on the
# screen.
# capture NAME: at the step NAME, the screen once the window, shown anew,
# has put its whole picture there, that is once it looks as it did first, or
# after twenty tries; then the step goes on.
capture() {
  at "$1"
  local wid
  wid=$(main_window)
  [ -n "$wid" ] || fail "no main window"
  xdotool windowunmap --sync "$wid"
  xdotool windowmap --sync "$wid"
  for _ in $(seq 20); do
    import -window root "$out/$1.png"
    region "$1" header "$header"
    region "$1" timeline "$timeline"
    [ "$(differing "$1" header)" = 0 ] && [ "$(differing "$1" timeline)" = 0 ] && break
    sleep 0.1
  done
  done_with "$1"
}

# scroll_in SIZE: the test in a window of SIZE, its files in $base/SIZE.
scroll_in() {
  out=$base/$1
  mkdir -p "$out"
  # The script reports where the panel and the clip are, and waits for each
  # state the test brings about; the pointer and the wheel are the test's.
  inspector=visual_clip_inspector.item
  cat >"$out/scroll.script" <<EOF
wait EditorStore.project.sequence.tracks.length == 1 60000
locate inspector_panel@0,0 60000
locate inspector_panel 60000
locate timeline_panel.item.lanes[0].clips[0]@10,10 60000
wait-file $out/project 60000
wait TimelineStore.primary_clip_id == 100 60000
wait $inspector.scroll_area.overflow_y == true 60000
wait $inspector.scroll_area.bar_opacity == 0 60000
wait-file $out/selected 120000
wait $inspector.viewport.atYEnd == true 60000
wait $inspector.scroll_area.bar_opacity == 0 60000
wait-file $out/scrolled 120000
wait $inspector.viewport.contentY == 0 60000
wait $inspector.scroll_area.bar_opacity == 0 60000
wait-file $out/back 120000
EOF
  log=$out/scroll.log
  (cd "$out" && exec "$program" --project "$project" --size "$1" --script "$out/scroll.script") >"$log" 2>&1 &
  pid=$!

  read -r panel_x panel_y <<<"$(position inspector_panel 1)"
  read -r centre_x centre_y <<<"$(position inspector_panel 2)"
  [[ "$panel_x $panel_y $centre_x $centre_y" =~ ^-?[0-9]+\ -?[0-9]+\ -?[0-9]+\ -?[0-9]+$ ]] ||
    fail "the panel was not located: $panel_x $panel_y $centre_x $centre_y"
  panel_w=$((2 * (centre_x - panel_x)))
  panel_h=$((2 * (centre_y - panel_y)))
  read -r screen_w screen_h <<<"$(xdotool getdisplaygeometry)"
  # The header: the whole width above the panel; the timeline: the stretch
  # below the panel, where its rows would land. A pixel apart from the panel,
  # as its rounded corners are smoothed into what lies around them.
  header="${screen_w}x$((panel_y - 1))+0+0"
  timeline="${panel_w}x$((screen_h - panel_y - panel_h - 1))+${panel_x}+$((panel_y + panel_h + 1))"
  echo "panel ${panel_w}x${panel_h}+${panel_x}+${panel_y}; header $header; timeline $timeline"

  # The first capture: the window as it shows with the project inspector, once
  # two captures a moment apart are the same.
  at project
  for _ in $(seq 100); do
    import -window root "$out/project.png"
    region project header "$header"
    region project timeline "$timeline"
    if [ -f "$out/earlier_header.png" ] &&
      [ "$(compare -metric AE "$out/earlier_header.png" "$out/project_header.png" null: 2>&1 || true)" = 0 ] &&
      [ "$(compare -metric AE "$out/earlier_timeline.png" "$out/project_timeline.png" null: 2>&1 || true)" = 0 ]; then
      break
    fi
    cp "$out/project_header.png" "$out/earlier_header.png"
    cp "$out/project_timeline.png" "$out/earlier_timeline.png"
    sleep 0.2
  done
  done_with project

  click timeline_panel.item.lanes[0].clips[0]
  capture selected
  xdotool mousemove --sync "$centre_x" "$centre_y"
  xdotool click --repeat 40 --delay 30 5
  capture scrolled
  xdotool click --repeat 40 --delay 30 4
  capture back
  for step in selected scrolled back; do
    for part in header timeline; do
      count=$(differing "$step" "$part")
      [ "$count" = 0 ] || fail "$count pixels of the $part differ from before, at $step (see $out/$step.png)"
    done
  done
  wait "$pid" || fail "the program exited with $? in a window of $1"
  pid=""
  echo "the header and the timeline unchanged while the visual inspector scrolls, in a window of $1: ok"
}

base=$out
# The window of the first report, and a laptop's screen, where the
# inspector is shorter than its transform section: its rows start below the
# panel too.
scroll_in 1920x1080
scroll_in 1366x768
