#!/usr/bin/env bash
# A phone's portrait video (stored 320x180 with a quarter turn in its display
# matrix) imported through the program's own file panel, typed into through
# the X server (xdotool) as a person would, in the real program under a fresh
# home: the library row and a new project's canvas are portrait (180x320),
# and the preview and the export show the picture upright, as FFmpeg's own
# autorotated reading of the file does. The export is coded lossily and the
# preview is drawn by the GPU, so each is compared with the reading by PSNR
# against a margin well below what a sideways or mirrored picture gives. Run
# it under xvfb-run (CTest does).
#
# Usage: rotated_import_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"
source "$(dirname "$0")/x_pointer.sh"
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under xvfb-run"; exit 1; }

pid=""
cleanup() {
  if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT
export SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb
mkdir -p "$home/.morvane"
printf '[general]\nautosave_enabled = false\n' >"$home/.morvane/config.toml"

media=$home/media
mkdir -p "$media"
# One picture held for two seconds: wherever the clip lands on the timeline,
# each of its frames is that picture.
ffmpeg -v error -f lavfi -i testsrc2=size=320x180:rate=24 -vf trim=end_frame=1,loop=loop=47:size=1 \
  -c:v libx264 -qp 0 -pix_fmt yuv420p "$out/stored.mp4"
ffmpeg -v error -i "$out/stored.mp4" -c copy -metadata:s:v:0 rotate=90 "$media/portrait.mp4"

start() {
  local name=$1
  cat >"$out/$name.script"
  log=$out/$name.log
  (cd "$home" && exec "$program" --size 1600x1000 --script "$out/$name.script") >"$log" 2>&1 &
  pid=$!
}

# The import panel: the first visible window titled "Open", given the
# keyboard; the path typed relative to the home folder it starts in.
answer_open() {
  local wid=""
  for _ in $(seq 600); do
    wid=$(xdotool search --onlyvisible --name '^Open$' 2>/dev/null | head -n1 || true)
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for the import panel"
    sleep 0.1
  done
  [ -n "$wid" ] || fail "no import panel appeared"
  xdotool mousemove --sync --window "$wid" 40 40
  xdotool windowfocus --sync "$wid"
  sleep 0.3
  xdotool type --delay 15 "$1"
  sleep 0.3
  xdotool key Return
}

start import <<EOF
desktop-panels
locate launch_screen/new_card 60000
wait main_editor_view.visible == true 30000
wait AppState.close_pending == false 30000
locate library_panel/import_button 60000
wait EditorStore.project.media.length == 1 60000
wait EditorStore.project.media[0].width == 180
wait EditorStore.project.media[0].height == 320
drag media_grid/touch_area[0] timeline_panel.item.lanes_box@20,40
wait EditorStore.project.sequence.tracks[0].clips.length == 1
wait EditorStore.project.sequence.canvas_width == 180
wait EditorStore.project.sequence.canvas_height == 320
wait-file $out/main_window_focused 60000
key Escape
key Home
wait TimelineStore.playhead == 0
$(for _ in $(seq 30); do echo "key Right"; done)
wait TimelineStore.playhead == 30
wait-preview 30000
save PreviewStore.frame $out/preview.png
shot $out/imported.png
click main_editor_view/title_bar.export_button
wait AppState.export_dialog_open == true
click export_dialog/export_button
wait ExportBackend.finished == true 120000
key Escape
wait AppState.export_dialog_open == false
EOF
click launch_screen/new_card
click library_panel/import_button
answer_open "media/portrait.mp4"
# The keys the script sends next go to the window the X server gives the
# keyboard, which the closed panel left to none.
for _ in $(seq 600); do
  [ -z "$(xdotool search --onlyvisible --name '^Open$' 2>/dev/null || true)" ] && break
  sleep 0.1
done
xdotool windowactivate --sync "$(xdotool search --onlyvisible --name '^Morvane$' | head -n1)" 2>/dev/null ||
  xdotool windowfocus --sync "$(xdotool search --onlyvisible --name '^Morvane$' | head -n1)"
touch "$out/main_window_focused"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "the program exited with $status"
[ -s "$out/preview.png" ] || fail "no preview frame was saved"

exported=$(find "$home" -name '*.mp4' -not -path "$media/*" | head -n1)
[ -n "$exported" ] || fail "nothing was exported"
IFS=, read -r width height < <(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 \
  "$exported")
[ "$width" = 180 ] && [ "$height" = 320 ] || fail "the export is ${width}x${height}, not 180x320"

# FFmpeg's reading of the imported file: turned upright.
ffmpeg -v error -i "$media/portrait.mp4" -frames:v 1 "$out/reading.png"
psnr() { # psnr PICTURE: against the reading, in dB
  ffmpeg -hide_banner -i "$1" -i "$out/reading.png" -lavfi "[0:v]format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr" \
    -f null - 2>&1 | sed -n 's/.*PSNR.* average:\([0-9.inf]*\).*/\1/p'
}
ffmpeg -v error -i "$exported" -vf "select=eq(n\,30)" -frames:v 1 "$out/exported.png"
# The stored picture transposed: of the wrong pictures of the right shape
# (turned the other way, or turned and mirrored), the one that shares most
# with the right one.
ffmpeg -v error -i "$out/stored.mp4" -frames:v 1 -vf transpose=cclock_flip "$out/transposed.png"
preview=$(psnr "$out/preview.png")
export_db=$(psnr "$out/exported.png")
wrong=$(psnr "$out/transposed.png")
echo "against FFmpeg's reading: preview $preview dB, export $export_db dB, a transposed picture $wrong dB"
[ -n "$preview" ] && [ -n "$export_db" ] && [ -n "$wrong" ] || fail "no PSNR was measured"
# The GPU's conversion to RGB differs from FFmpeg's by a few levels (about
# 27 dB); the export, decoded by FFmpeg as the reading is, by less (about
# 50 dB); a transposed picture differs by colour bands (about 1 dB).
awk -v p="$preview" -v e="$export_db" -v w="$wrong" 'BEGIN { exit !(p >= 22 && e >= 30 && w < 15) }' ||
  fail "the preview or the export is not the upright picture"
echo "a portrait video imported through the panel is shown and exported upright: ok"
