#!/usr/bin/env bash
# A start trim dragged in and back out brings back what it hid, in the real
# program under a fresh home, with the pointer moved and pressed through the
# X server (xdotool). A first run imports a generated video at the
# timeline's rate (24 frames a second), puts it on the timeline and saves;
# the saved file then gives the clip an opacity falling from 1 to 0 over its
# first 48 ticks and rising to 0.6 by tick 80. A second run opens it; the
# clip's start is dragged in (to the right) and the project saved, then
# dragged back out past the media's start and saved again. Both saved files
# must show, at every tick of the clip, the opacity the original showed at
# the same source frame. Run it under xvfb-run (CTest does).
#
# Usage: trim_back_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"
source "$(dirname "$0")/x_pointer.sh"
source "$(dirname "$0")/x_keys.sh"
source "$(dirname "$0")/script_run.sh"
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under xvfb-run"; exit 1; }

export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy SPDLOG_LEVEL=info

end_started_program_on_exit

media=$home/media
mkdir -p "$media"
ffmpeg -v error -f lavfi -i testsrc2=size=320x240:rate=24:duration=5 -c:v libx264 -pix_fmt yuv420p "$media/clip.mp4"
project=$home/trim.morvane

build_one_clip_project "$media/clip.mp4" 30000
test -s "$project" || fail "no project file was saved"

# The clip two seconds into the timeline, room for its start to come back
# out, showing the media from its first frame, with its opacity keyframed;
# what it looked like is kept for the check.
length=$(/usr/bin/python3 - "$project" "$out/original.json" <<'PY'
import json, sys

path, keep = sys.argv[1], sys.argv[2]
project = json.load(open(path))
clips = [clip for _, track in project["timeline"]["tracks"] for _, clip in track["clips"]]
if len(clips) != 1:
    sys.exit(f"the built project holds {len(clips)} clips, not one")
clip = clips[0]
if clip["timeline"]["duration"]["value"] < 100:
    sys.exit(f"the clip is {clip['timeline']['duration']['value']} ticks long, too short for the keyframes")
if clip["content"]["Media"]["source"]["start"]["value"] != 0:
    sys.exit("the clip does not show the media from its start")
clip["timeline"]["start"]["value"] = 48
clip["transform"]["opacity"] = {"kf": [{"t": 0, "v": 1.0}, {"t": 48, "v": 0.0}, {"t": 80, "v": 0.6}]}
json.dump(project, open(path, "w"), indent=2)
json.dump(clip, open(keep, "w"), indent=2)
print(clip["timeline"]["duration"]["value"])
PY
) || fail "the built project could not be given the keyframes"

# The script says where the clip's start edge is; the shell drags it with
# the real pointer, above the keyframe marks of the selected clip. Each drag
# ends in a state the script waits for. Magnet
# is off, so the trims move the clip's start rather than ripple it back to
# the timeline's start.
clip0="timeline_panel.item.lanes[0].clips[0]"
row="EditorStore.project.sequence.tracks[0].clips[0]"
start_run edit --project "$project" <<EOF
wait main_editor_view.visible == true 30000
wait EditorStore.project.sequence.tracks[0].clips.length == 1 30000
click magnet_button
wait TimelineStore.magnet == false
locate $clip0@2,8 30000
wait $row.timeline.start.value > 48 30000
key Ctrl+S
wait EditorStore.dirty == false 30000
wait-file $out/in-checked 60000
locate $clip0@2,8 30000
wait $row.timeline.start.value == 48 30000
wait $row.timeline.duration.value == $length 30000
key Ctrl+S
wait EditorStore.dirty == false 30000
wait-file $out/out-checked 60000
quit
wait AppState.close_pending == true 30000
quit
EOF

# check FILE: at every tick of the saved clip, its opacity is the original's
# at the same source frame (the media and the timeline share a rate).
check() {
  /usr/bin/python3 - "$out/original.json" "$1" <<'PY'
import json, sys

original = json.load(open(sys.argv[1]))
project = json.load(open(sys.argv[2]))
clips = [clip for _, track in project["timeline"]["tracks"] for _, clip in track["clips"]]
if len(clips) != 1:
    sys.exit(f"{len(clips)} clips saved, not one")
clip = clips[0]

def value_at(param, t):
    kf = param["kf"] if isinstance(param, dict) else None
    if kf is None:
        return param
    if t <= kf[0]["t"]:
        return kf[0]["v"]
    for a, b in zip(kf, kf[1:]):
        if t <= b["t"]:
            if a.get("e", "linear") != "linear":
                sys.exit(f"an eased keyframe was saved: {a}")
            return a["v"] + (b["v"] - a["v"]) * (t - a["t"]) / (b["t"] - a["t"])
    return kf[-1]["v"]

source = lambda c: c["content"]["Media"]["source"]["start"]["value"]
faults = []
for t in range(clip["timeline"]["duration"]["value"]):
    frame = source(clip) + t
    got = value_at(clip["transform"]["opacity"], t)
    want = value_at(original["transform"]["opacity"], frame - source(original))
    if abs(got - want) > 1e-4:
        faults.append(f"tick {t} (source frame {frame}): opacity {got:.4f}, the original {want:.4f}")
for fault in faults[:10]:
    print(fault)
if faults:
    sys.exit(f"{len(faults)} ticks differ; saved opacity {clip['transform']['opacity']}")
print(f"start {clip['timeline']['start']['value']}, {clip['timeline']['duration']['value']} ticks from source "
      f"frame {source(clip)}: every tick's opacity as the original's")
PY
}

focus_window >/dev/null
# In by about a third of the clip's first second or more.
drag_from "$clip0" 1 60
at in-checked
cp "$project" "$out/in.morvane"
check "$project" || fail "the clip trimmed in does not show the original's opacity"
done_with in-checked

# Back out, well past the media's start: the trim stops there.
drag_from "$clip0" 2 -300
at out-checked
cp "$project" "$out/out.morvane"
check "$project" || fail "the clip trimmed back out does not show the original's opacity"
done_with out-checked

finish_run
echo "trim back passed: the start trimmed in and back out shows the keyframes it hid"
