#!/usr/bin/env bash
# A volume typed into the audio inspector, in the real program driven by
# input events (--script). A first run imports a generated sound, puts it on
# the timeline and saves; the saved file then gives the 4 s clip a 48-tick
# fade-in and fade-out, and adds a second clip of the sound from tick 120
# with a keyframed volume. A second run opens it and, with the playhead at
# the timeline's start (off the second clip), types 30 % into the second
# clip's volume; then splits the first clip inside its fade-in (tick 24) with
# Ctrl+B and types 50 % into the right part's volume; and saves. In the saved
# file the second clip has a keyframe of 0.3 at its first frame (the one the
# box showed), and the right part a constant volume of 0.5 under the clip's
# fades, its fade-in begun 24 ticks before it: the gain the file describes
# is half the clip's at every tick and half tick, with no dip. Run it under
# xvfb-run (CTest does).
#
# Usage: fade_volume_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"

export SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb

media=$home/media
mkdir -p "$media"
ffmpeg -v error -f lavfi -i sine=frequency=440:duration=4 "$media/tone.wav"
project=$home/fades.morvane

source "$(dirname "$0")/script_run.sh"

build_one_clip_project "$media/tone.wav"
test -s "$project" || fail "no project file was saved"

# Ticks are the timeline's frames (24 a second). The clips as the check
# compares them are kept in $out/original.json.
ids=$(/usr/bin/python3 - "$project" "$out/original.json" <<'PY'
import copy, json, sys

path, keep = sys.argv[1], sys.argv[2]
project = json.load(open(path))
tracks = project["timeline"]["tracks"]
clips = [clip for _, track in tracks for _, clip in track["clips"]]
if len(tracks) != 1 or len(clips) != 1:
    sys.exit(f"the built project holds {len(tracks)} tracks and {len(clips)} clips, not one of each")
clip = clips[0]
if clip["timeline"]["duration"]["value"] != 96:
    sys.exit(f"the clip is {clip['timeline']['duration']['value']} ticks long, not 96")
clip["timeline"]["start"]["value"] = 0
clip.pop("volume", None)
clip["fade_in"] = 48
clip["fade_out"] = 48
keyed = copy.deepcopy(clip)
keyed["id"] = clip["id"] + 1000
keyed.pop("link", None)
keyed["link"] = None
keyed["timeline"]["start"]["value"] = 120
keyed.pop("fade_in")
keyed.pop("fade_out")
keyed["volume"] = {"kf": [{"t": 10, "v": 0.4}, {"t": 50, "v": 1.5}]}
tracks[0][1]["clips"].append([keyed["id"], keyed])
project["timeline"]["clip_index"].append([keyed["id"], tracks[0][0]])
json.dump(project, open(path, "w"), indent=2)
json.dump({"faded": clip, "keyed": keyed}, open(keep, "w"), indent=2)
print(clip["id"], keyed["id"])
PY
) || fail "the built project could not be given its fades and second clip"
read -r faded_id keyed_id <<<"$ids"

run edit --project "$project" <<EOF
wait main_editor_view.visible == true
wait EditorStore.project.sequence.tracks[0].clips.length == 2
key Escape
key Home
wait TimelineStore.playhead == 0
$(select_clip 1 "$keyed_id")
wait audio_clip_inspector.item.clip_row.kf_volume.length == 2
click audio_clip_inspector/volume_row/value_box
key Ctrl+A
type 30
key Return
wait audio_clip_inspector.item.clip_row.kf_volume.length == 3
click audio_clip_inspector/volume_row/caption
wait audio_clip_inspector/volume_row/value_input.activeFocus == false
key Escape
wait TimelineStore.selection_ids.length == 0
$(for _ in $(seq 24); do echo "key Right"; done)
wait TimelineStore.playhead == 24
$(select_clip 0 "$faded_id")
key Ctrl+B
wait EditorStore.project.sequence.tracks[0].clips.length == 3
key Escape
wait TimelineStore.selection_ids.length == 0
$(select_clip 1)
wait audio_clip_inspector.item.clip_row.timeline.start.value == 24
click audio_clip_inspector/volume_row/value_box
key Ctrl+A
type 50
key Return
wait audio_clip_inspector.item.clip_row.volume == 0.5
click audio_clip_inspector/volume_row/caption
wait audio_clip_inspector/volume_row/value_input.activeFocus == false
key Ctrl+S
wait EditorStore.dirty == false
quit
wait AppState.close_pending == true
quit
EOF
cp "$project" "$out/edited.morvane"

CLIP_GAIN_DIR=$(dirname "$0") /usr/bin/python3 - "$out/original.json" "$project" <<'PY' || fail "the typed volumes are not what the file holds"
import json, os, sys

sys.path.insert(0, os.environ["CLIP_GAIN_DIR"])
from clip_gain import fail_on, gain, saved_clips, spans

original = json.load(open(sys.argv[1]))
clips = saved_clips(sys.argv[2])
faults = []

if spans(clips) != [(0, 24), (24, 72), (120, 96)]:
    sys.exit(f"expected clips over ticks 0-24, 24-96 and 120-216; found (start, length) {spans(clips)}")
left, right, keyed = clips

# The keyframed clip: the typed 30 % at its first frame, the box's value
# with the playhead before the clip; the other keyframes as they were.
keys = keyed["volume"]["kf"] if isinstance(keyed.get("volume"), dict) else []
if [(k["t"], round(k["v"], 4)) for k in keys] != [(0, 0.3), (10, 0.4), (50, 1.5)]:
    faults.append(f"the keyframed clip's volume is {keyed.get('volume')}, not 0.3 at tick 0 before its two keyframes")

# The right part: the level set, no keyframes, the fades kept.
if right.get("volume") != 0.5:
    faults.append(f"the right part's volume is {right.get('volume')}, not the constant 0.5")
fades = (right.get("fade_in", 0), right.get("fade_in_before", 0), right.get("fade_out", 0),
         right.get("fade_out_after", 0))
if fades != (48, 24, 48, 0):
    faults.append(f"the right part's fades (in, before, out, after) are {fades}, not (48, 24, 48, 0)")
whole = original["faded"]
for half in range(2 * 72):
    t = half / 2
    want = 0.5 * gain(whole, 24 + t)
    got = gain(right, t)
    if abs(want - got) > 0.001:
        faults.append(f"tick {24 + t}: gain {got:.4f}, half the clip's is {want:.4f}")
# The left part as the clip was.
for half in range(2 * 24):
    t = half / 2
    if abs(gain(left, t) - gain(whole, t)) > 0.001:
        faults.append(f"tick {t}: the left part's gain {gain(left, t):.4f} is not the clip's {gain(whole, t):.4f}")

fail_on(faults)
PY

echo "fade volume passed: the typed volumes landed and the fades stayed; files in $out"
