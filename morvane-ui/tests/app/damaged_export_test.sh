#!/usr/bin/env bash
# A file whose frame rate changes within it and a damaged file export through
# the export dialog, in the real program driven by input events (--script).
# The pictures encode their frame number (ten 16-pixel columns, column b
# bright when bit b is set). Each file is imported, put on the timeline and
# exported; every exported frame shows the frame FFmpeg shows at its time in
# the source (the last one whose timestamp is at or before it), read from
# both with the ffmpeg tools. The damaged file (64 KiB of garbage in its
# middle) exports whole, its finished dialog naming it as a clip with
# stretches that could not be read, and its frames match FFmpeg's wherever
# FFmpeg's own are intact: the pictures it reads from the file before the
# damage was written in. Over the damage FFmpeg conceals from whatever its
# picture buffers held, which no other reading repeats. Run it under
# xvfb-run (CTest does).
#
# Usage: damaged_export_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"

export SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb
mkdir -p "$home/.morvane"
printf '[general]\nautosave_enabled = false\n' >"$home/.morvane/config.toml"

media=$home/media
mkdir -p "$media"
ff() { ffmpeg -v error -nostdin -y "$@"; }
numbered() { # numbered <rate> <seconds> <first number> <size>
  echo "nullsrc=s=$4:r=$1:d=$2,format=yuv420p,geq=lum='if(lt(X,160),if(mod(floor((N+$3)/pow(2,floor(X/16))),2),220,30),random(1)*255)':cb=128:cr=128"
}
h264() { # h264 <gop> <graph> <output> [extra...]
  local gop=$1 graph=$2 output=$3
  shift 3
  ff -f lavfi -i "$graph" -c:v libx264 -preset veryfast -crf 10 -g "$gop" -keyint_min "$gop" -sc_threshold 0 \
    -bf 2 "$@" "$output"
}
# 2.5 s at 30 fps, then 2.5 s at 24 fps numbered on from 75, joined without
# re-encoding, as phones record.
h264 30 "$(numbered 30 2.5 0 160x48)" "$media/part30.mp4" -video_track_timescale 90000
h264 24 "$(numbered 24 2.5 75 160x48)" "$media/part24.mp4" -video_track_timescale 90000
printf "file '%s'\nfile '%s'\n" "$media/part30.mp4" "$media/part24.mp4" >"$media/parts.txt"
ff -f concat -safe 0 -i "$media/parts.txt" -c copy "$media/vfr.mp4"
# 6 s at 25 fps, big enough (noise beside the columns) that the garbage takes
# a part of it.
h264 25 "$(numbered 25 6 0 320x96)" "$media/whole.mp4"
cp "$media/whole.mp4" "$media/damaged.mp4"
printf "%.0snot a picture..." $(seq 4096) |
  dd of="$media/damaged.mp4" bs=1 seek=$(($(stat -c %s "$media/whole.mp4") / 2)) conv=notrunc status=none

source "$(dirname "$0")/script_run.sh"

# export_through_dialog NAME [BEFORE] [AFTER]: the saved project $project
# exported through the dialog to $home/NAME-export.mp4, with the finished
# dialog's screenshot in $out/NAME-finished.png; the script lines BEFORE run
# first, AFTER once the export is done.
export_through_dialog() {
  local name=$1 before=${2:-} check=${3:-}
  run "export_$name" --project "$project" <<EOF
wait main_editor_view.visible == true
wait EditorStore.project.sequence.tracks[0].clips.length == 1
$before
click main_editor_view/title_bar.export_button
wait AppState.export_dialog_open == true
answer-save $home/$name-export.mp4
click export_dialog/browse_button
wait ExportBackend.output_path ~ $name-export.mp4
click export_dialog/export_button
wait ExportBackend.finished == true 120000
wait ExportBackend.status_text ~ Saved
$check
shot $out/$name-finished.png
key Escape
wait AppState.export_dialog_open == false
quit
wait AppState.close_pending == true 30000
quit
EOF
}

# compare SOURCE EXPORT WIDTH HEIGHT [UNDAMAGED]: every exported frame
# against the frame FFmpeg's constant-rate reading of the source at 24 fps
# shows at its time in the clip of the saved project $project (nothing,
# black, before the clip starts or before the reading's first frame); with
# UNDAMAGED (the source before its damage), only where FFmpeg's own frame
# there is the undamaged file's picture at that time.
compare() {
  local source=$1 exported=$2 width=$3 height=$4 undamaged=${5:-}
  local clip_start
  clip_start=$(/usr/bin/python3 -c '
import json, sys
project = json.load(open(sys.argv[1]))
clips = [clip for _, track in project["timeline"]["tracks"] for _, clip in track["clips"]]
start = clips[0]["timeline"]["start"]
print(start["value"] * start["rate"]["den"] / start["rate"]["num"])' "$project")
  ffprobe -v error -select_streams v:0 -show_entries frame=best_effort_timestamp_time -of csv=p=0 "$exported" |
    cut -d, -f1 | grep -v '^$' >"$exported.times"
  ffprobe -v error -show_entries format=start_time -of csv=p=0 "$exported" >"$exported.start"
  ff -i "$exported" -map 0:v:0 -vsync 0 -vf "scale=$width:$height:flags=neighbor" -f rawvideo -pix_fmt yuv420p \
    "$exported.yuv"
  # The sources as FFmpeg's constant-rate reading at the export's 24 fps
  # shows them (its default rounding, the sound read too as a plain
  # `-vf fps=24` reads it): each output frame's time is its number over 24.
  for file in "$source" $undamaged; do
    ffmpeg -hide_banner -v info -nostats -nostdin -y -i "$file" -map 0:v:0 -vsync 0 \
      -vf "fps=24,scale=$width:$height:flags=neighbor,showinfo" -f rawvideo -pix_fmt yuv420p "$file.yuv" \
      -map 0:a? -f null - 2>&1 | grep -o 'Parsed_showinfo.* pts: *[0-9]*' | sed 's/.* pts: *//' |
      awk '{ printf "%.9f\n", $1 / 24 }' >"$file.times"
    echo 0 >"$file.start"
  done
  /usr/bin/python3 - "$source" "$exported" "$width" "$height" "$clip_start" $undamaged <<'PY'
import sys

source, exported, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
clip_start = float(sys.argv[5])
undamaged = sys.argv[6] if len(sys.argv) > 6 else None
size = width * height * 3 // 2

def reading(path):
    """(time, number, picture) of each frame: the number None when the
    columns are neither clearly bright nor clearly dark, "black" when all dark."""
    start = float(open(path + ".start").read())
    times = [float(line) - start for line in open(path + ".times")]
    data = open(path + ".yuv", "rb").read()
    if len(data) != len(times) * size:
        sys.exit(f"{path}: ffprobe lists {len(times)} frames, ffmpeg decodes {len(data) // size}")
    frames = []
    for i, t in enumerate(times):
        picture = data[i * size:(i + 1) * size]
        row = picture[(height // 2) * width:(height // 2 + 1) * width]
        number = 0
        if max(row[bit * 16 + 8] for bit in range(10)) < 23:
            frames.append((t, "black", picture))
            continue
        for bit in range(10):
            value = row[bit * 16 + 8]
            if value > 170:
                number |= 1 << bit
            elif value >= 80:
                number = None
                break
        frames.append((t, number, picture))
    return frames

ours = reading(exported)
theirs = reading(source)
intact = {(round(t, 4), picture) for t, _, picture in reading(undamaged)} if undamaged else None
compared = 0
for i, (t, number, _) in enumerate(ours):
    if t + 1e-6 < clip_start:
        if number != "black":
            sys.exit(f"{exported}: frame {i} at {t:.4f} s, before the clip, shows {number}")
        continue
    at = t - clip_start
    shown = [frame for frame in theirs if frame[0] <= at + 1e-6]
    if not shown:
        if number != "black":
            sys.exit(f"{exported}: frame {i} at {t:.4f} s, before the picture, shows {number}")
        continue
    expected_time, expected, picture = shown[-1]
    if intact is not None and (round(expected_time, 4), picture) not in intact:
        continue
    compared += 1
    if number != expected:
        sys.exit(f"{exported}: frame {i} at {t:.4f} s shows {number}, FFmpeg shows {expected} there")
if compared < len(ours) // 2:
    sys.exit(f"{exported}: only {compared} of {len(ours)} frames could be compared")
print(f"{exported}: {compared} of {len(ours)} frames match FFmpeg's reading")
PY
}

project=$home/vfr.morvane
build_one_clip_project "$media/vfr.mp4"
cp "$project" "$out/"
export_through_dialog vfr
[ -s "$home/vfr-export.mp4" ] || fail "the variable-rate file was not exported"
grep -q "unreadable_clips=0" "$log" || fail "the variable-rate file's export reported unreadable stretches"
compare "$media/vfr.mp4" "$home/vfr-export.mp4" 160 48 || fail "the variable-rate export shows other frames"

project=$home/damaged.morvane
build_one_clip_project "$media/damaged.mp4"
cp "$project" "$out/"
# The preview at the damage (3 s into the clip, 24 frames a second) says so
# too, in a message closed with Return, in words that describe the picture
# it shows there (FFmpeg's recovered, smeared one); the selection let go of
# first, as the arrows would nudge a clip.
to_damage=$(
  echo "key Escape"
  echo "key Home"
  echo "wait TimelineStore.playhead == 0"
  for _ in $(seq 80); do echo "key Right"; done
  echo "wait TimelineStore.playhead == 80"
  echo "wait-preview 30000"
  echo "wait EditorStore.session_error ~ damaged.mp4 30000"
  echo "wait EditorStore.session_error ~ smeared"
  echo "shot $out/damaged-preview.png"
  echo "key Return"
  echo "wait message_dialog.active == false"
)
export_through_dialog damaged "$to_damage" "wait ExportBackend.status_text ~ damaged.mp4
wait ExportBackend.status_text ~ smeared"
[ -s "$home/damaged-export.mp4" ] || fail "the damaged file was not exported"
grep -q "unreadable_clips=1" "$log" || fail "the damaged file's export did not report its unreadable stretch"
compare "$media/damaged.mp4" "$home/damaged-export.mp4" 320 96 "$media/whole.mp4" || fail "the damaged export shows other frames"
echo "damaged export passed"
