#!/usr/bin/env bash
# A clip split twice inside its fades keeps the fades' sound, in the real
# program driven by input events (--script). A first run imports a generated
# video with sound, puts it on the timeline and saves; the saved file then
# gives the 4 s clip a 48-tick fade-in and fade-out over a keyframed volume.
# A second run opens it, splits the clip inside the fade-in (tick 24) and the
# right part inside the fade-out (tick 72) with Ctrl+B, and saves. In the
# saved file every part keeps both fades whole, their ramps running on past
# its edges, and the volume the clip had there, and the gain
# the file describes (each part's fades times its volume) equals the clip's
# at every tick and half tick, within a thousandth. Run it under xvfb-run
# (CTest does).
#
# Usage: fade_split_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"

export SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb

media=$home/media
mkdir -p "$media"
ffmpeg -v error -f lavfi -i testsrc2=size=320x240:rate=25:duration=4 -f lavfi -i sine=frequency=440:duration=4 \
  -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$media/clip.mp4"
project=$home/fades.morvane

source "$(dirname "$0")/script_run.sh"

build_one_clip_project "$media/clip.mp4"
test -s "$project" || fail "no project file was saved"

# The clip at the timeline's start (so the playhead's tick is the cut's tick
# in the clip), with its fades and volume; kept in $out/original.json for
# the check. Ticks are the timeline's frames (24 a second).
clip_id=$(/usr/bin/python3 - "$project" "$out/original.json" <<'PY'
import json, sys

path, keep = sys.argv[1], sys.argv[2]
project = json.load(open(path))
clips = [clip for _, track in project["timeline"]["tracks"] for _, clip in track["clips"]]
if len(clips) != 1:
    sys.exit(f"the built project holds {len(clips)} clips, not one")
clip = clips[0]
if clip["timeline"]["duration"]["value"] != 96:
    sys.exit(f"the clip is {clip['timeline']['duration']['value']} ticks long, not 96")
clip["timeline"]["start"]["value"] = 0
clip["volume"] = {"kf": [{"t": 0, "v": 0.4}, {"t": 30, "v": 1.5}, {"t": 80, "v": 0.6}]}
clip["fade_in"] = 48
clip["fade_out"] = 48
json.dump(project, open(path, "w"), indent=2)
json.dump(clip, open(keep, "w"), indent=2)
print(clip["id"])
PY
) || fail "the built project could not be given the clip's fades"

# The playhead moves with nothing selected (arrow keys move a selected
# clip); the clip to cut is selected once the playhead is at the cut.
run edit --project "$project" <<EOF
wait main_editor_view.visible == true
wait EditorStore.project.sequence.tracks[0].clips.length == 1
$(to_frame 24)
$(select_clip 0 "$clip_id")
key Ctrl+B
wait EditorStore.project.sequence.tracks[0].clips.length == 2
key Escape
wait TimelineStore.selection_ids.length == 0
$(for _ in $(seq 48); do echo "key Right"; done)
wait TimelineStore.playhead == 72
$(select_clip 1)
key Ctrl+B
wait EditorStore.project.sequence.tracks[0].clips.length == 3
key Ctrl+S
wait EditorStore.dirty == false
quit
wait AppState.close_pending == true
quit
EOF
cp "$project" "$out/edited.morvane"

CLIP_GAIN_DIR=$(dirname "$0") /usr/bin/python3 - "$out/original.json" "$project" <<'PY' || fail "the saved parts do not keep the fades' sound"
import json, os, sys

sys.path.insert(0, os.environ["CLIP_GAIN_DIR"])
from clip_gain import fail_on, gain, saved_clips, spans, volume_at

original = json.load(open(sys.argv[1]))
clips = saved_clips(sys.argv[2])
faults = []

if spans(clips) != [(0, 24), (24, 48), (72, 24)]:
    sys.exit(f"expected parts over ticks 0-24, 24-72 and 72-96; found (start, length) {spans(clips)}")

worst = 0.0
for clip in clips:
    start, length = clip["timeline"]["start"]["value"], clip["timeline"]["duration"]["value"]
    # Every part keeps both of the clip's fades, the share outside it hidden
    # beyond its edges, so a part dragged back out plays them.
    whole = original["timeline"]["duration"]["value"]
    hidden = {"fade_in": ("fade_in_before", start), "fade_out": ("fade_out_after", whole - start - length)}
    for name in ("fade_in", "fade_out"):
        share, want_hidden = hidden[name]
        if (clip.get(name, 0), clip.get(share, 0)) != (original[name], want_hidden):
            faults.append(f"the part at {start} holds {name} {clip.get(name, 0)} with {clip.get(share, 0)} hidden, "
                          f"not {original[name]} with {want_hidden}")
    for half in range(2 * length):
        t = half / 2
        if abs(volume_at(clip.get("volume", 1.0), t) - volume_at(original["volume"], start + t)) > 1e-4:
            faults.append(f"tick {start + t}: the volume is not the clip's")
        want = gain(original, start + t)
        got = gain(clip, t)
        worst = max(worst, abs(want - got))
        if abs(want - got) > 0.001:
            faults.append(f"tick {start + t}: gain {got:.4f}, the clip's {want:.4f}")

fail_on(faults)
print(f"parts {[(c.get('fade_in', 0), c.get('fade_in_before', 0), c.get('fade_out', 0), c.get('fade_out_after', 0)) for c in clips]}"
      " (fade-in, before, fade-out, after);"
      f" largest gain difference {worst:.5f}")
PY

echo "fade split passed: every part keeps the fades and the gain is the clip's; files in $out"
