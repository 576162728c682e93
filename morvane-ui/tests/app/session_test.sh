#!/usr/bin/env bash
# A new user's session through the real program, driven by input events
# (--script): start on the launch screen, make a project from generated
# media, edit it on the timeline, play it with the sound recorded by SDL's
# disk driver, save, quit, reopen it from the recent list (it saves the same
# file again), keyframe the title's opacity in the text inspector (the saved
# keyframes, and the title fading in the preview and in the export), export
# it (the exported frame against the preview's), ask the assistant (a
# loopback chat server) for a title and apply its plan, then
# kill the program during an edit and restore the edit from the autosave
# offer; last, under a wider interface font, click a library tab below its
# strip's scroll bar, drag the assistant's grip and turn the wheel over the
# track heads. Every step leaves a screenshot in OUT_DIR to look at. Run it
# under xvfb-run (CTest does).
#
# Usage: session_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"

export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$out/played.raw
# On the virtual display, whatever platform the other tests run on: the
# offscreen platform's 800x800 screen would take the maximised window.
export QT_QPA_PLATFORM=xcb
mkdir -p "$home/.morvane"
# Autosave at the shortest interval, so the kill below need not wait long.
printf '[general]\nautosave_interval_secs = 5\n' >"$home/.morvane/config.toml"

media=$home/media
mkdir -p "$media"
ffmpeg -v error -f lavfi -i testsrc2=size=320x240:rate=25:duration=4 -f lavfi -i sine=frequency=440:duration=4 \
  -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$media/clip.mp4"
ffmpeg -v error -f lavfi -i sine=frequency=660:duration=3 "$media/tone.wav"
ffmpeg -v error -f lavfi -i testsrc=size=320x240 -frames:v 1 "$media/still.png"
project=$home/session.morvane

# A script step N times, each optionally followed by a second step.
steps() {
  for _ in $(seq "$2"); do
    echo "$1"
    if [ $# -gt 2 ]; then echo "$3"; fi
  done
}

# The title over the canvas's middle at 90 % and at 20 % opacity: near
# white pixels (every channel above 150, which no colour bar of the
# generated video has) are many in the first picture and few in the second.
title_fades() {
  python3 - "$@" <<'PY'
import subprocess, sys

def near_white(path):
    w, h = 320, 240
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vf", f"scale={w}:{h}", "-f", "rawvideo",
                          "-pix_fmt", "rgb24", "-"], check=True, capture_output=True).stdout
    return sum(1 for y in range(h * 2 // 5, h * 3 // 5) for x in range(w * 2 // 5, w * 3 // 5)
               if min(raw[3 * (y * w + x):3 * (y * w + x) + 3]) > 150)

what, strong, faint = sys.argv[1], near_white(sys.argv[2]), near_white(sys.argv[3])
print(f"{what}: title pixels near white at 90 %: {strong}, at 20 %: {faint}")
if strong < 50 or faint * 4 > strong:
    sys.exit(f"the {what} does not show the title fading from 90 % to 20 %")
PY
}

# Runs the program on a script; a failing step ends the test with the log.
play() {
  local name=$1
  local script=$out/$name.script
  cat >"$script"
  local log=$out/$name.log
  # Each line of the log gets the time it was written, so checks can tell how
  # long a step really took on a loaded machine.
  (cd "$out" && timeout 120 "$program" --size 1600x1000 --script "$script") 2>&1 |
    while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done >"$log"
  if [ "${PIPESTATUS[0]}" -ne 0 ]; then
    grep -v "^$" "$log" | tail -n 40
    echo "the session failed in $name"
    exit 1
  fi
}

play first <<EOF
# The launch screen, then a new project.
wait launch_screen/new_card.visible == true
shot 01_launch.png
click launch_screen/new_card
wait main_editor_view.visible == true
wait AppState.close_pending == false
shot 02_new_project.png

# The three files, each through the import panel.
answer-open $media/clip.mp4
click library_panel/import_button
wait EditorStore.project.media.length == 1
answer-open $media/tone.wav
click library_panel/import_button
wait EditorStore.project.media.length == 2
answer-open $media/still.png
click library_panel/import_button
wait EditorStore.project.media.length == 3
sleep 500
shot 03_imported.png

# Onto the timeline: the video first, the still after it, the sound under.
drag media_grid/touch_area[0] timeline_panel.item.lanes_box@20,40
wait EditorStore.project.sequence.tracks.length >= 1
sleep 300
shot 04_video_on_timeline.png
drag media_grid/touch_area[2] timeline_panel.item.lanes_box@400,40
wait EditorStore.project.sequence.tracks.length == 2
sleep 300
shot 05_still_on_timeline.png
drag media_grid/touch_area[1] timeline_panel.item.lanes_box@20,200
wait EditorStore.project.sequence.tracks.length == 3
sleep 300
shot 06_audio_on_timeline.png

# Rows from the top: the still (V2), the video (V1), the sound (A1).
# Trim the video's end, split it at the playhead, move the still.
wait EditorStore.project.sequence.tracks[1].clips[0].duration_label == 4.0s
drag timeline_panel.item.lanes[1].clips[0].right_handle timeline_panel.item.lanes[1].clips[0].right_handle@-40,10
wait EditorStore.project.sequence.tracks[1].clips[0].duration_label != 4.0s
shot 07_trimmed.png
click timeline_panel.item.ruler@150,10
wait TimelineStore.playhead > 0
click timeline_panel.item.lanes[1].clips[0]@10,10
key Ctrl+B
wait EditorStore.project.sequence.tracks[1].clips.length == 2
shot 08_split.png
drag timeline_panel.item.lanes[0].clips[0]@20,20 timeline_panel.item.lanes[0].clips[0]@80,20
wait EditorStore.can_undo == true
shot 09_moved.png

# A cross-fade between the two halves, a blur on the first.
click timeline_panel.item.lanes[1].clips[0]@10,10
# Every tab of the strip fits the library column, the last one too.
click category_strip/tab_caption[5]
wait category_strip/tab_caption[5].text == Transitions
wait transitions_grid/caption[0].text == "Cross Fade"
click transitions_grid/touch_area[0]
wait EditorStore.project.sequence.tracks[1].transitions.length == 1
shot 10_cross_fade.png
click timeline_panel.item.lanes[1].clips[0]@10,10
click category_strip/tab_caption[4]
wait effects_grid/caption[0].text == "Gaussian Blur"
click effects_grid/touch_area[0]
wait EditorStore.project.sequence.tracks[1].clips[0].effects.length == 1
shot 11_blur.png

# A title on a track of its own above the others.
click category_strip/tab_caption[2]
drag text_grid/touch_area[0] timeline_panel.item.lanes_box@60,10
wait EditorStore.project.sequence.tracks.length == 4
sleep 300
shot 12_title.png

# Play two seconds from the start, then scrub along the ruler. The stop
# follows the playhead, not a sleep: a loaded machine takes longer over the
# steps in between, and would otherwise play on to the end of the sound.
key Home
wait TimelineStore.playhead == 0
key Space
wait TimelineStore.playing == true
shot 13_playing.png
wait timeline_panel/timecode_text.text >= 00:00:02:00 20000
key Space
wait TimelineStore.playing == false
shot 14_played.png
drag timeline_panel.item.ruler@100,10 timeline_panel.item.ruler@300,10 20
wait timeline_panel/timecode_text.text >= 00:00:04:00
sleep 300
shot 15_scrubbed.png

# Undo the title, redo it.
click timeline_panel/undo_button
wait EditorStore.project.sequence.tracks.length == 3
shot 16_undone.png
click timeline_panel/redo_button
wait EditorStore.project.sequence.tracks.length == 4
shot 17_redone.png

# Save under a name, then close to the launch screen and quit.
answer-save $project
key Ctrl+S
wait EditorStore.has_path == true
wait EditorStore.dirty == false
shot 18_saved.png
quit
wait AppState.close_pending == true
wait launch_screen/recent_list/name[0].text == session
shot 19_closed_to_launch.png
quit
EOF

test -s "$project" || { echo "no project file was saved"; exit 1; }

# The sound SDL played: 32-bit float stereo at 48 kHz, silence around the
# playback, which holds the tone and the video's own sound from their start a
# few frames in. The playback lasts from the Space that starts it to the one
# that stops it, as the log's times say (a loaded machine stretches it); sound
# for longer than that means it did not stop.
python3 - "$out/played.raw" "$out/first.log" <<'PY'
import array, math, sys
presses = [float(line.split()[0]) for line in open(sys.argv[2]) if line.rstrip().endswith(": key Space")]
if len(presses) != 2:
    sys.exit(f"expected two Space presses in the log, found {len(presses)}")
played = presses[1] - presses[0]
samples = array.array("f")
with open(sys.argv[1], "rb") as f:
    samples.frombytes(f.read())
window = 480 * 2  # 10 ms of stereo frames
loud = 0
peak = 0.0
for start in range(0, len(samples) - window, window):
    chunk = samples[start:start + window]
    rms = math.sqrt(sum(v * v for v in chunk) / window)
    peak = max(peak, rms)
    if rms > 0.01:
        loud += 1
seconds = loud / 100
print(f"sound: {seconds:.2f} s audible over {played:.2f} s of playback, loudest 10 ms at rms {peak:.3f}")
if not 1.2 <= seconds <= played + 0.6:
    sys.exit(f"expected sound for most of the {played:.2f} s of playback and not after it, heard {seconds:.2f} s")
PY

# The assistant's provider: a loopback server that adds a title to the
# project's text track.
text_track=$(python3 -c 'import json, sys
tracks = json.load(open(sys.argv[1]))["timeline"]["tracks"]
print(next(t[1]["id"] for t in tracks if t[1]["kind"] == "Text"))' "$project")
python3 "$(dirname "$0")/chat_server.py" "$home/chat.port" "$out/chat.log" "$text_track" &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -rf "$home"' EXIT
for _ in $(seq 100); do [ -s "$home/chat.port" ] && break; sleep 0.1; done
printf '[general]\nautosave_interval_secs = 5\n\n[ai]\nbase_url = "http://127.0.0.1:%s/v1"\nmodel = "session"\n' \
  "$(cat "$home/chat.port")" >"$home/.morvane/config.toml"

# Start again, open the project from the recent list, and save it under a
# second name: the reopened project writes the same file.
play second <<EOF
wait launch_screen/recent_list/name[0].text == session
shot 20_recent.png
click launch_screen/recent_list/name[0]
wait AppState.close_pending == false
wait EditorStore.project.sequence.tracks.length == 4
sleep 500
shot 21_reopened.png
answer-save $home/again.morvane
key Ctrl+Shift+S
wait EditorStore.project_name == again

# Keyframe the title's opacity in the text inspector: 90 % at 1 s, 20 %
# at 3 s (after the sound check's playback: the arrow keys below scrub the
# sound at every step). Arrow keys move a selected clip, so the playhead moves with
# nothing selected and the title is selected again at each position. The
# opacity row, 1034 px down the inspector's column, is in view while the
# column is scrolled by 580 to 1000 px: ten slow wheel notches of about
# 72 px each.
key Escape
key Home
$(steps "key Right" 24)
wait TimelineStore.playhead == 24
click timeline_panel.item.lanes[0].clips[0]@10,10
wait text_inspector.item.clip_row.text == Title
$(steps "wheel text_inspector/viewport@8,450 -120" 10 "sleep 400")
wait text_inspector/viewport.contentY >= 580
wait text_inspector/viewport.contentY <= 1000
click text_inspector/opacity_row/value_box
key Ctrl+A
type 90
key Return
wait text_inspector.item.opacity_value > 0.89
wait text_inspector.item.opacity_value < 0.91
click text_inspector/opacity_row/diamond_cell
wait text_inspector.item.sample.opacity_row.on_keyframe == true
shot 21a_first_keyframe.png
key Escape
wait text_inspector.item == null
$(steps "key Right" 48)
wait TimelineStore.playhead == 72
click timeline_panel.item.lanes[0].clips[0]@10,10
wait text_inspector.item.clip_row.text == Title
$(steps "wheel text_inspector/viewport@8,450 -120" 10 "sleep 400")
wait text_inspector/viewport.contentY >= 580
wait text_inspector/viewport.contentY <= 1000
wait text_inspector.item.sample.opacity_row.on_keyframe == false
click text_inspector/opacity_row/diamond_cell
wait text_inspector.item.sample.opacity_row.on_keyframe == true
click text_inspector/opacity_row/value_box
key Ctrl+A
type 20
key Return
wait text_inspector.item.opacity_value > 0.19
wait text_inspector.item.opacity_value < 0.21
# A click on the row's caption gives the keys back to the window.
click text_inspector/opacity_row/caption
wait text_inspector/opacity_row/value_input.activeFocus == false
# The edit is published (the held value let go of), then its frame shown.
wait PreviewStore.held_transform_active == false
wait-preview 30000
save PreviewStore.frame title_at_3s.png
shot 21b_second_keyframe.png
key Escape
key Home
$(steps "key Right" 24)
wait TimelineStore.playhead == 24
wait-preview 30000
save PreviewStore.frame title_at_1s.png
shot 21c_title_at_1s.png

# The preview's frame at 1.5 s (36 frame steps from the start), then the
# export of the whole timeline.
key Home
wait TimelineStore.playhead == 0
$(for _ in $(seq 36); do echo "key Right"; done)
wait timeline_panel/timecode_text.text ~ "00:00:01:12 /"
wait-preview 30000
save PreviewStore.frame preview_at_1.5s.png
shot 22_preview_at_1.5s.png
click main_editor_view/title_bar.export_button
wait AppState.export_dialog_open == true
answer-save $home/export.mp4
click export_dialog/browse_button
wait ExportBackend.output_path ~ export.mp4
shot 23_export_dialog.png
click export_dialog/export_button
wait ExportBackend.finished == true 90000
shot 24_exported.png
click export_dialog/close_button
wait AppState.export_dialog_open == false

# Ask the assistant for a title; its plan is shown first, then applied.
wait AgentStore.configured == true
click prompt_input
type "Add a title at 4 seconds"
shot 25_prompt.png
click send_button
wait AgentStore.has_plan == true 30000
sleep 300
shot 26_plan.png
click apply_button
wait EditorStore.project.sequence.tracks[0].clips.length == 2 10000
wait AgentStore.busy == false 30000
sleep 300
shot 27_applied.png
answer-save $home/agent.morvane
key Ctrl+Shift+S
wait EditorStore.project_name == agent
wait EditorStore.dirty == false
quit
wait AppState.close_pending == true
quit
EOF
if ! cmp -s "$project" "$home/again.morvane"; then
  diff "$project" "$home/again.morvane" | head -n 20
  echo "the reopened project saved differently"
  exit 1
fi

# The first title's opacity as last saved: the two keyframes set in the
# inspector, at their clip-relative frames; and the title fading in the
# preview.
python3 - "$home/agent.morvane" <<'PY'
import json, sys
tracks = json.load(open(sys.argv[1]))["timeline"]["tracks"]
title = next(t[1]["clips"][0][1] for t in tracks if t[1]["kind"] == "Text")
start = title["timeline"]["start"]["value"]
opacity = title["transform"]["opacity"]
keys = [(k["t"], round(k["v"], 4)) for k in opacity["kf"]] if isinstance(opacity, dict) else []
print(f"title opacity keyframes: {keys}")
if keys != [(24 - start, 0.9), (72 - start, 0.2)]:
    sys.exit(f"expected 90 % at frame {24 - start} and 20 % at frame {72 - start} of the title, saved {opacity}")
PY
title_fades preview "$out/title_at_1s.png" "$out/title_at_3s.png"

# The exported title fades as the preview's did.
ffmpeg -v error -ss 1 -i "$home/export.mp4" -frames:v 1 "$out/export_at_1s.png"
ffmpeg -v error -ss 3 -i "$home/export.mp4" -frames:v 1 "$out/export_at_3s.png"
title_fades export "$out/export_at_1s.png" "$out/export_at_3s.png"

# The exported frame at 1.5 s against the preview's.
ffmpeg -v error -ss 1.5 -i "$home/export.mp4" -frames:v 1 "$out/export_at_1.5s.png"
psnr=$(ffmpeg -hide_banner -i "$out/export_at_1.5s.png" -i "$out/preview_at_1.5s.png" -lavfi \
  "[0:v]format=rgb24[e];[1:v]format=rgb24[p];[e][p]scale2ref[es][ps];[es][ps]psnr" -f null - 2>&1 |
  sed -n 's/.*PSNR.* average:\([0-9.inf]*\).*/\1/p')
echo "export against preview at 1.5 s: PSNR $psnr dB"
if [ -z "$psnr" ] || { [ "$psnr" != inf ] && ! awk -v p="$psnr" 'BEGIN { exit !(p >= 30) }'; }; then
  echo "the exported frame differs from the preview's"
  exit 1
fi

# An edit, then the program killed once the autosave has caught it; the next
# start offers the autosave, and restoring it brings the edit back.
marker=$out/killed.marker
script=$out/third.script
cat >"$script" <<EOF
wait launch_screen/recent_list/name[0].text == agent
click launch_screen/recent_list/name[0]
wait AppState.close_pending == false
wait EditorStore.project.sequence.tracks.length == 4
wait EditorStore.project.sequence.tracks[0].clips.length == 2
wait EditorStore.project.sequence.tracks[1].name == V2 100
wait EditorStore.project.sequence.tracks[1].clips[0].name == still 100
wait timeline_panel.item.lanes[1].clips[0].clip_row.name == still 100
click timeline_panel.item.lanes[1].clips[0]@20,20
key Delete
# The still's track goes with its only clip.
wait EditorStore.project.sequence.tracks.length == 3
shot 28_edited_before_kill.png
sleep 60000
EOF
# The marker is older than anything this run writes: an autosave that comes
# before the shell notices the edit is done still counts. One made before the
# edit would hold nothing unsaved, and the restore below checks the edit.
touch "$marker"
(cd "$out" && exec "$program" --size 1600x1000 --script "$script") >"$out/third.log" 2>&1 &
pid=$!
for _ in $(seq 600); do
  grep -q "sleep 60000" "$out/third.log" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q "sleep 60000" "$out/third.log"; then
  grep -v "^$" "$out/third.log" | tail -n 20
  echo "the session failed before the kill"
  exit 1
fi
# The autosave is complete once both its project and its description are
# in place (each is written aside and renamed).
saved=
for _ in $(seq 600); do
  project_saved=$(find "$home" -path '*autosave*' -type f -name '*.morvane' -newer "$marker" | head -n 1)
  meta_saved=$(find "$home" -path '*autosave*' -type f -name '*.morvane.meta.json' -newer "$marker" | head -n 1)
  if [ -n "$project_saved" ] && [ -n "$meta_saved" ]; then
    saved=$project_saved
    sleep 0.5
    break
  fi
  sleep 0.1
done
kill -9 "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
if [ -z "$saved" ]; then
  grep -v "^$" "$out/third.log" | tail -n 20
  echo "no autosave was written after the edit"
  exit 1
fi

play fourth <<EOF
answer-ask Restore
wait AppState.close_pending == false
wait EditorStore.project.sequence.tracks.length == 3
sleep 500
shot 29_restored.png
quit
wait AppState.close_pending == true
quit
EOF
grep -q 'asked "Restore unsaved work?"' "$out/fourth.log" || { echo "no autosave was offered"; exit 1; }
# Killed: the start says the program did not shut down cleanly.
grep -q 'asked "Restore unsaved work?": Morvane didn.t shut down cleanly, and unsaved work for ' "$out/fourth.log" ||
  { echo "the offer after the kill did not say so"; exit 1; }

# The editor's layout under a desktop whose interface font is wider (a serif
# here), in a home of its own: the six library tabs then overflow the column
# at its default width, and the strip's sideways bar lies over the lower part
# of their captions. A click there still picks the tab under it. The
# assistant's grip follows the pointer both ways, and over the track heads of
# a shorter timeline the wheel scrolls the rows.
cat >"$home/wide-fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>$home/wide-fonts-cache</cachedir>
  <match target="pattern">
    <edit name="family" mode="prepend_first"><string>DejaVu Serif</string></edit>
  </match>
</fontconfig>
EOF
(
  export HOME=$home/wide FONTCONFIG_FILE=$home/wide-fonts.conf
  mkdir -p "$HOME"
  play layout <<EOF
wait launch_screen/new_card.visible == true
click launch_screen/new_card
wait main_editor_view.visible == true
wait AppState.close_pending == false
wait library_panel.item.width == 350
wait category_strip.h_bar_shown == true
click category_strip/library_tab[4]@10,47
wait library_panel.item.category == effects
wait category_strip.flickable.contentX == 0
shot 30_tab_under_the_strip_bar.png
wait main_editor_view.item.agent_panel_width == 350
drag main_editor_view/agent_grip@2,200 main_editor_view/agent_grip@-98,200
wait main_editor_view.item.agent_panel_width == 450
drag main_editor_view/agent_grip@2,200 main_editor_view/agent_grip@62,200
wait main_editor_view.item.agent_panel_width == 390
shot 31_assistant_widened.png
click category_strip/library_tab[2]
$(for n in 1 2 3 4; do
  echo "drag text_grid/touch_area[0] timeline_panel.item.lanes_box@60,10"
  echo "wait EditorStore.project.sequence.tracks.length == $n"
done)
drag main_editor_view.item.timeline_grip@400,2 main_editor_view.item.timeline_grip@400,102
wait timeline_panel.item.min_scroll_y < -60
wheel timeline_panel.item.heads@50,150 -120
wait timeline_panel.item.heads_content.y == -60
shot 32_heads_scrolled.png
wheel timeline_panel.item.heads@50,150 120
wait timeline_panel.item.heads_content.y == 0
quit
wait AppState.close_pending == true
quit
EOF
) || exit 1

echo "session passed; screenshots in $out"
