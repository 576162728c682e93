#!/usr/bin/env bash
# Trims dragged in and back out past the media's edge give back the whole
# clip, in the real program under a fresh home, with the pointer moved and
# pressed through the X server (xdotool). A first run imports a 10 s video
# at 30 frames a second and a 5 s one at 24 and puts both on the main track
# of the 24 fps timeline, Magnet on (the default): A, the 30 fps one, first
# at tick 0, then B, given the Montage speed ramp in the saved file. A
# second run drags A's start in and back out past the media's start (the
# first clip of a Magnet main track), B's end and then its start in, saving
# after each drag; a third run opens the project again and drags B's end
# and start back out past the media's edges. Every saved file is checked:
# trimmed in, A keeps tick 0 and B follows it; back out, A is its 240 ticks
# from source frame 0 to 299 again, and B its length, its whole source and
# its ramp's keys exactly as before. Run it under xvfb-run (CTest does).
#
# Usage: trim_edges_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"
source "$(dirname "$0")/x_pointer.sh"
source "$(dirname "$0")/x_keys.sh"
source "$(dirname "$0")/script_run.sh"
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under xvfb-run"; exit 1; }

export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy SPDLOG_LEVEL=info

end_started_program_on_exit

media=$home/media
mkdir -p "$media"
ffmpeg -v error -f lavfi -i testsrc2=size=320x240:rate=30:duration=10 -c:v libx264 -pix_fmt yuv420p "$media/a30.mp4"
ffmpeg -v error -f lavfi -i testsrc2=size=320x240:rate=24:duration=5 -c:v libx264 -pix_fmt yuv420p "$media/b24.mp4"
project=$home/edges.morvane

run build <<EOF
wait launch_screen/new_card.visible == true 30000
click launch_screen/new_card
wait main_editor_view.visible == true 30000
wait AppState.close_pending == false 30000
answer-open $media/a30.mp4
click library_panel/import_button
wait EditorStore.project.media.length == 1 30000
answer-open $media/b24.mp4
click library_panel/import_button
wait EditorStore.project.media.length == 2 30000
drag media_grid/touch_area[0] timeline_panel.item.lanes_box@20,40
wait EditorStore.project.sequence.tracks.length == 1 30000
wait EditorStore.project.sequence.tracks[0].clips.length == 1 30000
drag media_grid/touch_area[1] timeline_panel.item.lanes[0]@1200,20
wait EditorStore.project.sequence.tracks[0].clips.length == 2 30000
answer-save $project
key Ctrl+S
wait EditorStore.has_path == true 30000
wait EditorStore.dirty == false 30000
quit
wait AppState.close_pending == true 30000
quit
EOF
test -s "$project" || fail "no project file was saved"

# A first, moved to tick 0, from source frame 0 to 299, B right after it
# with the Montage ramp over its 120 frames, so 96 ticks long; both kept
# for the checks.
/usr/bin/python3 - "$project" "$out/original.json" <<'PY' || fail "the built project is not the one the test needs"
import json, sys

path, keep = sys.argv[1], sys.argv[2]
project = json.load(open(path))
tracks = project["timeline"]["tracks"]
if len(tracks) != 1:
    sys.exit(f"{len(tracks)} tracks, not one")
clips = sorted((clip for _, clip in tracks[0][1]["clips"]), key=lambda c: c["timeline"]["start"]["value"])
if len(clips) != 2:
    sys.exit(f"{len(clips)} clips, not two")
a, b = clips
source = lambda c: c["content"]["Media"]["source"]
if project["timeline"]["frame_rate"] != {"num": 24, "den": 1}:
    sys.exit(f"the timeline's rate is {project['timeline']['frame_rate']}")
if source(a)["start"]["rate"] != {"num": 30, "den": 1} or source(b)["start"]["rate"] != {"num": 24, "den": 1}:
    sys.exit(f"the clips are not the 30 fps one and then the 24 fps one: {source(a)}, {source(b)}")
if a["timeline"]["duration"]["value"] != 240:
    sys.exit(f"A is {a['timeline']}, not 240 ticks long")
if source(a)["start"]["value"] != 0 or source(a)["duration"]["value"] != 300:
    sys.exit(f"A shows {source(a)}, not source frames 0 to 299")
if source(b)["start"]["value"] != 0 or source(b)["duration"]["value"] != 120:
    sys.exit(f"B shows {source(b)}, not source frames 0 to 119")
a["timeline"]["start"]["value"] = 0
b["timeline"]["start"]["value"] = 240
b["timeline"]["duration"]["value"] = 96
b["speed_curve"] = {"kf": [{"t": 0, "v": 2.0, "e": "ease_in_out"}, {"t": 500, "v": 0.5, "e": "ease_in_out"},
                           {"t": 1000, "v": 2.0}]}
json.dump(project, open(path, "w"), indent=2)
json.dump({"a": a, "b": b}, open(keep, "w"), indent=2)
PY

# check FILE STEP: what the saved clips must be after STEP.
check() {
  /usr/bin/python3 - "$out/original.json" "$1" "$2" <<'PY'
import json, sys

original = json.load(open(sys.argv[1]))
project = json.load(open(sys.argv[2]))
step = sys.argv[3]
clips = sorted((clip for _, track in project["timeline"]["tracks"] for _, clip in track["clips"]),
               key=lambda c: c["timeline"]["start"]["value"])
if len(clips) != 2:
    sys.exit(f"{len(clips)} clips saved, not two")
a, b = clips
was_a, was_b = original["a"], original["b"]
source = lambda c: (c["content"]["Media"]["source"]["start"]["value"], c["content"]["Media"]["source"]["duration"]["value"])
span = lambda c: (c["timeline"]["start"]["value"], c["timeline"]["duration"]["value"])
keys = lambda c: [(k["t"], k["v"], k.get("e", "linear")) for k in c["speed_curve"]["kf"]]
faults = []
def expect(what, ok):
    if not ok:
        faults.append(what)

# With the magnet on, A keeps tick 0 and B follows it at every step.
expect(f"A starts at {span(a)[0]}, not at tick 0", span(a)[0] == 0)
expect(f"B starts at {span(b)[0]}, not where A ends ({sum(span(a))})", span(b)[0] == sum(span(a)))
whole_a = span(a)[1] == 240 and source(a) == (0, 300)
whole_b = span(b)[1] == span(was_b)[1] and source(b) == source(was_b) and b["speed_curve"] == was_b["speed_curve"]
if step == "a-in":
    expect(f"A was not trimmed in: {span(a)} from {source(a)}", span(a)[1] < 240 and source(a)[0] > 0)
elif step == "a-out":
    expect(f"A is {span(a)[1]} ticks from source frames {source(a)}, not 240 from 0 to 299", whole_a)
elif step == "b-end-in":
    expect(f"B's end was not trimmed in: {span(b)} from {source(b)}",
           span(b)[1] < span(was_b)[1] and source(b)[0] == 0 and sum(source(b)) < 120)
elif step == "b-start-in":
    expect(f"B's start was not trimmed in: {span(b)} from {source(b)}", source(b)[0] > 0 and sum(source(b)) < 120)
elif step == "b-end-out":
    expect(f"B's end is not back at the media's end: {span(b)} from {source(b)}", sum(source(b)) == 120)
    expect(f"B's start moved: source {source(b)}", source(b)[0] > 0)
elif step == "b-start-out":
    expect(f"B is {span(b)[1]} ticks from source {source(b)} with keys {keys(b)}, not {span(was_b)[1]} from "
           f"{source(was_b)} with {keys(was_b)}", whole_b)
for fault in faults:
    print(fault)
if faults:
    sys.exit(f"{step}: {len(faults)} faults")
print(f"{step}: A {span(a)} from {source(a)}, B {span(b)} from {source(b)}, keys {keys(b)}")
PY
}

# The script says where a clip's edges are (above where keyframe marks
# would be drawn); the shell drags them with the real pointer. The script
# waits for each drag's edit, which a refused trim never makes, saves, and
# waits while the shell checks the file: saved_drag TARGET STEP writes
# those script lines for one drag, checked as STEP.
saved_drag() {
  echo "locate $1@2,8 30000"
  echo "wait EditorStore.dirty == true 30000"
  echo "key Ctrl+S"
  echo "wait EditorStore.dirty == false 30000"
  echo "wait-file $out/$2 60000"
}
a="timeline_panel.item.lanes[0].clips[0]"
b="timeline_panel.item.lanes[0].clips[1]"
start_run edit --project "$project" <<EOF
wait main_editor_view.visible == true 30000
wait EditorStore.project.sequence.tracks[0].clips.length == 2 30000
wait TimelineStore.magnet == true
$(saved_drag "$a" a-in)
$(saved_drag "$a" a-out)
$(saved_drag "$b.right_handle" b-end-in)
$(saved_drag "$b" b-start-in)
quit
wait AppState.close_pending == true 30000
quit
EOF

# step NAME TARGET NTH DX: drags the NTH reported position of TARGET by DX
# pixels, then checks the file the script saves after it.
step() {
  drag_from "$2" "$3" "$4"
  at "$1"
  cp "$project" "$out/$1.morvane"
  check "$project" "$1" || fail "$1: the saved clips are not as they must be"
  done_with "$1"
}

focus_window >/dev/null
step a-in "$a" 1 80
# Back out well past the media's start: the trim stops there.
step a-out "$a" 2 -400
step b-end-in "$b.right_handle" 1 -50
step b-start-in "$b" 1 40
finish_run

# Opened again: both edges of B back out past the media's edges.
start_run reopened --project "$project" <<EOF
wait main_editor_view.visible == true 30000
wait EditorStore.project.sequence.tracks[0].clips.length == 2 30000
wait TimelineStore.magnet == true
$(saved_drag "$b.right_handle" b-end-out)
$(saved_drag "$b" b-start-out)
quit
wait AppState.close_pending == true 30000
quit
EOF
focus_window >/dev/null
step b-end-out "$b.right_handle" 1 400
step b-start-out "$b" 1 -400
finish_run
echo "trim edges passed: trims dragged back out past the media's edges give back the whole clips"
