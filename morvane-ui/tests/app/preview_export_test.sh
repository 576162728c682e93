#!/usr/bin/env bash
# The preview shows the picture the export holds, in the real program: a 1080p
# video (drawn at 720 lines in the preview) split in three, the first part
# pixelated, the second blurred, the third as it is. The preview's frame in
# each part is saved, the timeline exported, and the exported frames at the
# same ticks, scaled to the preview's size, compared with them: the effects'
# frames match as closely as the plain one does. The encoder's output varies
# by machine, so the comparison is against the plain frame's figure with a
# margin, never an exact figure. Run it under xvfb-run (CTest does).
#
# Usage: preview_export_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"

export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy
mkdir -p "$home/.morvane"
printf '[general]\nautosave_enabled = false\n' >"$home/.morvane/config.toml"

media=$home/media
mkdir -p "$media"
ffmpeg -v error -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=3 -c:v libx264 -crf 12 -pix_fmt yuv420p \
  "$media/wide.mp4"

source "$(dirname "$0")/script_run.sh"

clip="timeline_panel.item.lanes[0].clips"
cat >"$out/edit.script" <<EOF
wait launch_screen/new_card.visible == true
click launch_screen/new_card
wait main_editor_view.visible == true
wait AppState.close_pending == false
answer-open $media/wide.mp4
click library_panel/import_button
wait EditorStore.project.media.length == 1
drag media_grid/touch_area[0] timeline_panel.item.lanes_box@20,40
wait EditorStore.project.sequence.tracks.length == 1
wait EditorStore.project.sequence.tracks[0].clips.length == 1

# Three parts of a second each: split at 1 s and at 2 s.
$(to_frame 30)
click $clip[0]@10,10
key Ctrl+B
wait EditorStore.project.sequence.tracks[0].clips.length == 2
$(to_frame 60)
click $clip[1]@10,10
key Ctrl+B
wait EditorStore.project.sequence.tracks[0].clips.length == 3

# The first part pixelated, the second blurred, each at the effect's default.
click $clip[0]@10,10
click category_strip/tab_caption[4]
wait effects_grid/caption[3].text == "Pixelate"
click effects_grid/touch_area[3]
wait EditorStore.project.sequence.tracks[0].clips[0].effects.length == 1
click $clip[1]@10,10
wait effects_grid/caption[0].text == "Gaussian Blur"
click effects_grid/touch_area[0]
wait EditorStore.project.sequence.tracks[0].clips[1].effects.length == 1
shot effects.png

# The preview's frame in each part.
$(to_frame 15)
wait-preview 30000
save PreviewStore.frame $out/preview_pixelate.png
$(to_frame 45)
wait-preview 30000
save PreviewStore.frame $out/preview_blur.png
$(to_frame 75)
wait-preview 30000
save PreviewStore.frame $out/preview_plain.png

click main_editor_view/title_bar.export_button
wait AppState.export_dialog_open == true
answer-save $home/export.mp4
click export_dialog/browse_button
wait ExportBackend.output_path ~ export.mp4
click export_dialog/export_button
wait ExportBackend.finished == true 120000
# Escape rather than a click on Done: the buttons of a finished export are
# laid out only at the next frame, and a click aimed before that can land on
# Open beside it.
key Escape
wait AppState.export_dialog_open == false
quit
wait AppState.close_pending == true 30000
quit
EOF

log=$out/edit.log
(cd "$out" && timeout 240 "$program" --size 1600x1000 --script "$out/edit.script") >"$log" 2>&1 ||
  fail "the program failed"
for part in pixelate blur plain; do
  [ -s "$out/preview_$part.png" ] || fail "no preview frame of the $part part was saved"
done
[ -s "$home/export.mp4" ] || fail "nothing was exported"

# The exported frame at a tick, scaled by area to the preview's size, against
# the preview's frame there.
psnr() {
  local part=$1 frame=$2
  IFS=, read -r width height < <(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 \
    "$out/preview_$part.png")
  ffmpeg -v error -i "$home/export.mp4" -vf "select=eq(n\,$frame)" -frames:v 1 "$out/export_$part.png"
  ffmpeg -hide_banner -i "$out/export_$part.png" -i "$out/preview_$part.png" -lavfi \
    "[0:v]scale=$width:$height:flags=area,format=rgb24[e];[1:v]format=rgb24[p];[e][p]psnr" -f null - 2>&1 |
    sed -n 's/.*PSNR.* average:\([0-9.inf]*\).*/\1/p'
}
plain=$(psnr plain 75)
pixelate=$(psnr pixelate 15)
blur=$(psnr blur 45)
echo "export against preview: plain $plain dB, pixelate $pixelate dB, blur $blur dB"
[ -n "$plain" ] && [ -n "$pixelate" ] && [ -n "$blur" ] || fail "no PSNR was measured"
# The plain frame shows how close scaling and encoding leave the two. The
# pixelated frame matches as closely; the blurred one, which holds far less
# detail for them to lose, closer still. Effects drawn at the preview's own
# pixel sizes fall below these (measured: pixelate 8 dB below the plain
# frame, the blur only 1.5 dB above it; with the export's sizes 8 and 13 dB
# above).
awk -v p="$plain" 'BEGIN { exit !(p >= 24) }' || fail "the plain frame differs from the export's ($plain dB)"
awk -v e="$pixelate" -v p="$plain" 'BEGIN { exit !(e >= p - 3) }' ||
  fail "the pixelated frame differs from the export's ($pixelate dB, the plain frame $plain dB)"
awk -v e="$blur" -v p="$plain" 'BEGIN { exit !(e >= p + 4) }' ||
  fail "the blurred frame differs from the export's ($blur dB, the plain frame $plain dB)"
echo "preview export passed"
