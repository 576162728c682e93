#!/usr/bin/env bash
# A split and a duplicate keep what the clip looks and sounds like, in the
# real program driven by input events (--script). A first run imports a
# generated video with sound, puts it on the timeline and saves; the saved
# file is then given the clip's properties (half scale, keyframed opacity and
# volume, noise reduction, fades). A second run opens it, splits the clip at
# 1.5 s between keyframes (Ctrl+B), duplicates the left part (Ctrl+D) and
# saves. The saved file must hold: both parts at half scale with noise
# reduction, each with all the clip's opacity and volume keyframes on their
# moments (re-timed to its own start, those beyond its edges hidden there)
# and both fades, the share outside it hidden beyond its edge; the duplicate
# the left part again but for its id, start and link. Run it under
# xvfb-run (CTest does).
#
# Usage: split_keeps_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"

export SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb

media=$home/media
mkdir -p "$media"
ffmpeg -v error -f lavfi -i testsrc2=size=320x240:rate=25:duration=4 -f lavfi -i sine=frequency=440:duration=4 \
  -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$media/clip.mp4"
project=$home/split.morvane

source "$(dirname "$0")/script_run.sh"

build_one_clip_project "$media/clip.mp4"
test -s "$project" || fail "no project file was saved"
cp "$project" "$out/built.morvane"

# The clip's properties, written into the saved file; what the file's
# clip looked like is kept in $out/original.json for the check. Ticks are
# the timeline's frames (24 a second): the cut at 36 falls inside an
# opacity and a volume segment.
clip_id=$(/usr/bin/python3 - "$project" "$out/original.json" <<'PY'
import json, sys

path, keep = sys.argv[1], sys.argv[2]
project = json.load(open(path))
clips = [clip for _, track in project["timeline"]["tracks"] for _, clip in track["clips"]]
if len(clips) != 1:
    sys.exit(f"the built project holds {len(clips)} clips, not one")
clip = clips[0]
if clip["timeline"]["duration"]["value"] < 90:
    sys.exit(f"the clip is {clip['timeline']['duration']['value']} ticks long, too short for the keyframes")
# At the timeline's start, wherever the drop put it, so that the playhead's
# tick is the cut's tick in the clip.
clip["timeline"]["start"]["value"] = 0
clip["transform"]["scale"] = 0.5
clip["transform"]["opacity"] = {"kf": [{"t": 12, "v": 0.2}, {"t": 60, "v": 1.0}, {"t": 84, "v": 0.5}]}
clip["volume"] = {"kf": [{"t": 0, "v": 0.25}, {"t": 72, "v": 1.0}]}
clip["denoise"] = True
clip["fade_in"] = 6
clip["fade_out"] = 12
json.dump(project, open(path, "w"), indent=2)
json.dump(clip, open(keep, "w"), indent=2)
print(clip["id"])
PY
) || fail "the built project could not be given the clip's properties"

# The playhead moves with nothing selected (arrow keys move a selected
# clip); the clip is selected then, and the left part again after the split.
run edit --project "$project" <<EOF
wait main_editor_view.visible == true
wait EditorStore.project.sequence.tracks[0].clips.length == 1
$(to_frame 36)
$(select_clip 0 "$clip_id")
key Ctrl+B
wait EditorStore.project.sequence.tracks[0].clips.length == 2
key Escape
wait TimelineStore.selection_ids.length == 0
$(select_clip 0 "$clip_id")
key Ctrl+D
wait EditorStore.project.sequence.tracks[0].clips.length == 3
key Ctrl+S
wait EditorStore.dirty == false
quit
wait AppState.close_pending == true
quit
EOF
cp "$project" "$out/edited.morvane"

/usr/bin/python3 - "$out/original.json" "$project" "$clip_id" 36 <<'PY' || fail "the saved clips do not keep the clip's properties"
import json, sys

original = json.load(open(sys.argv[1]))
project = json.load(open(sys.argv[2]))
left_id, cut = int(sys.argv[3]), int(sys.argv[4])
clips = [clip for _, track in project["timeline"]["tracks"] for _, clip in track["clips"]]
faults = []

def by_id(i):
    found = [c for c in clips if c["id"] == i]
    return found[0] if found else None

left = by_id(left_id)
start = original["timeline"]["start"]["value"]
length = original["timeline"]["duration"]["value"]
source = lambda c: c["content"]["Media"]["source"]
# The copy plays the left part's source; the right part the rest.
others = [c for c in clips if c["id"] != left_id]
copies = [c for c in others if left is not None and source(c) == source(left)]
right = [c for c in others if c not in copies]
if len(clips) != 3 or left is None or len(right) != 1 or len(copies) != 1:
    sys.exit(f"expected the left part {left_id}, a right part and a copy; found ids {[c['id'] for c in clips]}")
right, copy = right[0], copies[0]

def check(what, got, want):
    if got != want:
        faults.append(f"{what}: {got!r}, expected {want!r}")

def close(a, b):
    return abs(a - b) < 1e-4

def value_at(kf, t):
    if t <= kf[0]["t"]:
        return kf[0]["v"]
    for a, b in zip(kf, kf[1:]):
        if t <= b["t"]:
            return a["v"] + (b["v"] - a["v"]) * (t - a["t"]) / (b["t"] - a["t"])
    return kf[-1]["v"]

# Every keyframe of the clip re-timed to lo: a part is the whole clip with
# its window into it.
def span(kf, lo, hi):
    return [{"t": k["t"] - lo, "v": k["v"]} for k in kf]

def keyframes(what, param, want):
    got = param["kf"] if isinstance(param, dict) and "kf" in param else param
    if not isinstance(got, list) or len(got) != len(want) or any(
            g["t"] != w["t"] or not close(g["v"], w["v"]) or g.get("e", "linear") != "linear"
            for g, w in zip(got, want)):
        faults.append(f"{what}: {got!r}, expected {want!r}")

opacity = original["transform"]["opacity"]["kf"]
volume = original["volume"]["kf"]
for name, part, lo, hi in (("left", left, 0, cut), ("right", right, cut, length)):
    check(f"{name} length", part["timeline"]["duration"]["value"], hi - lo)
    check(f"{name} scale", part.get("transform", {}).get("scale"), 0.5)
    check(f"{name} noise reduction", part.get("denoise", False), True)
    keyframes(f"{name} opacity", part.get("transform", {}).get("opacity"), span(opacity, lo, hi))
    keyframes(f"{name} volume", part.get("volume"), span(volume, lo, hi))
# The copy may make room for itself, so only the left part keeps its place.
check("left start", left["timeline"]["start"]["value"], start)
check("left fade-in", left.get("fade_in", 0), original["fade_in"])
check("left fade-out", (left.get("fade_out", 0), left.get("fade_out_after", 0)), (original["fade_out"], length - cut))
check("right fade-in", (right.get("fade_in", 0), right.get("fade_in_before", 0)), (original["fade_in"], cut))
check("right fade-out", right.get("fade_out", 0), original["fade_out"])

# The copy is the left part but for its id, its place and its link.
same = {k: v for k, v in copy.items() if k not in ("id", "timeline", "link")}
want = {k: v for k, v in left.items() if k not in ("id", "timeline", "link")}
check("the copy's properties", same, want)
check("the copy's length", copy["timeline"]["duration"], left["timeline"]["duration"])
if copy["timeline"]["start"] == left["timeline"]["start"]:
    faults.append("the copy starts where the left part does")

for fault in faults:
    print(fault)
if faults:
    sys.exit(1)
print(f"left {left_id}, right {right['id']}, copy {copy['id']}: every property kept")
PY

echo "split keeps passed: both parts and the copy keep the clip's properties; files in $out"
