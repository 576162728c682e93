#!/usr/bin/env bash
# Noise reduction sounds the same after a split, in the real program driven
# by input events (--script): a generated video whose sound is pink noise is
# put on the timeline and saved, and the saved clip given noise reduction. A
# second run opens it, exports it whole, splits it at 2 s (Ctrl+B) and
# exports it again. Over the half second after the cut the two exports'
# levels are within 2 dB (a part that started its noise reduction afresh let
# the noise through 8 dB and more louder there). Run it under xvfb-run (CTest
# does).
#
# Usage: denoise_split_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"

export SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb
mkdir -p "$home/.morvane"
printf '[general]\nautosave_enabled = false\n' >"$home/.morvane/config.toml"

media=$home/media
mkdir -p "$media"
ffmpeg -v error -f lavfi -i testsrc2=size=320x240:rate=25:duration=5 \
  -f lavfi -i anoisesrc=color=pink:amplitude=0.3:sample_rate=48000:duration=5:seed=11 \
  -c:v libx264 -pix_fmt yuv420p -c:a pcm_s16le -ac 2 -shortest "$media/noise.mkv"
project=$home/noise.morvane

source "$(dirname "$0")/script_run.sh"

build_one_clip_project "$media/noise.mkv"
test -s "$project" || fail "no project file was saved"

# At the timeline's start, so that the playhead's tick is the cut's tick in
# the clip and the export's time the clip's.
/usr/bin/python3 - "$project" <<'PY' || fail "the built project could not be given noise reduction"
import json, sys

path = sys.argv[1]
project = json.load(open(path))
clips = [clip for _, track in project["timeline"]["tracks"] for _, clip in track["clips"]]
if len(clips) != 1:
    sys.exit(f"the built project holds {len(clips)} clips, not one")
clips[0]["timeline"]["start"]["value"] = 0
clips[0]["denoise"] = True
json.dump(project, open(path, "w"), indent=2)
PY

# export_to NAME: the export dialog's steps writing $home/NAME.mp4.
export_to() {
  cat <<EOS
click main_editor_view/title_bar.export_button
wait AppState.export_dialog_open == true
answer-save $home/$1.mp4
click export_dialog/browse_button
wait ExportBackend.output_path ~ $1.mp4
click export_dialog/export_button
wait ExportBackend.finished == true 120000
key Escape
wait AppState.export_dialog_open == false
EOS
}

# The cut at tick 48 (2 s at 24 frames a second); the playhead moves with
# nothing selected, as the arrows would nudge a selected clip.
run edit --project "$project" <<EOF
wait main_editor_view.visible == true
wait EditorStore.project.sequence.tracks[0].clips.length == 1
$(export_to whole)
key Escape
key Home
wait TimelineStore.playhead == 0
$(for _ in $(seq 48); do echo "key Right"; done)
wait TimelineStore.playhead == 48
click timeline_panel.item.lanes[0].clips[0]@10,10
wait TimelineStore.selection_ids.length == 1
key Ctrl+B
wait EditorStore.project.sequence.tracks[0].clips.length == 2
$(export_to split)
key Ctrl+S
wait EditorStore.dirty == false
quit
wait AppState.close_pending == true 30000
quit
EOF
for name in whole split; do
  [ -s "$home/$name.mp4" ] || fail "nothing was exported to $name.mp4"
  cp "$home/$name.mp4" "$out/$name.mp4"
done

/usr/bin/python3 - "$project" <<'PY' || fail "the clip was not split at tick 48"
import json, sys

project = json.load(open(sys.argv[1]))
clips = sorted((clip for _, track in project["timeline"]["tracks"] for _, clip in track["clips"]),
               key=lambda c: c["timeline"]["start"]["value"])
starts = [c["timeline"]["start"]["value"] for c in clips]
if starts != [0, 48] or not all(c.get("denoise", False) for c in clips):
    sys.exit(f"parts start at {starts}, noise reduction {[c.get('denoise', False) for c in clips]}")
PY

# The sound's RMS level in dB over [FROM, TO) seconds of an export.
level() {
  ffmpeg -hide_banner -i "$1" -map 0:a -af "atrim=start=$2:end=$3,astats=measure_perchannel=none" -f null - 2>&1 |
    sed -n 's/.*RMS level dB: \(-*[0-9.]*\).*/\1/p' | tail -n 1
}
whole=$(level "$out/whole.mp4" 2 2.5)
split=$(level "$out/split.mp4" 2 2.5)
echo "the half second after the cut: whole $whole dB, split $split dB"
[ -n "$whole" ] && [ -n "$split" ] || fail "no level was measured"
awk -v w="$whole" 'BEGIN { exit !(w < -20) }' || fail "the whole clip's noise is not reduced ($whole dB)"
awk -v w="$whole" -v s="$split" 'BEGIN { d = s - w; if (d < 0) d = -d; exit !(d <= 2) }' ||
  fail "after the cut the split export's noise is at $split dB, the whole clip's at $whole dB"
echo "denoise split passed"
