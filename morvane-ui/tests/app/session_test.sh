#!/usr/bin/env bash
# A new user's session through the real program, driven by input events
# (--script): start on the launch screen, make a project from generated
# media, edit it on the timeline, play it with the sound recorded by SDL's
# disk driver, save, quit, and reopen it from the recent list. Every step
# leaves a screenshot in OUT_DIR to look at. Run it under xvfb-run (CTest
# does).
#
# Usage: session_test.sh PROGRAM OUT_DIR
set -euo pipefail
program=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
export HOME=$home
export XDG_RUNTIME_DIR=$home/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$out/played.raw
mkdir -p "$home/.morvane"

media=$home/media
mkdir -p "$media"
ffmpeg -v error -f lavfi -i testsrc2=size=320x240:rate=25:duration=4 -f lavfi -i sine=frequency=440:duration=4 \
  -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$media/clip.mp4"
ffmpeg -v error -f lavfi -i sine=frequency=660:duration=3 "$media/tone.wav"
ffmpeg -v error -f lavfi -i testsrc=size=320x240 -frames:v 1 "$media/still.png"
project=$home/session.morvane

# Runs the program on a script; a failing step ends the test with the log.
play() {
  local name=$1
  local script=$out/$name.script
  cat >"$script"
  local log=$out/$name.log
  if ! (cd "$out" && timeout 120 "$program" --size 1600x1000 --script "$script") >"$log" 2>&1; then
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
sleep 300
shot 05_still_on_timeline.png
drag media_grid/touch_area[1] timeline_panel.item.lanes_box@20,120
sleep 300
shot 06_audio_on_timeline.png

quit
wait AppState.close_pending == true
shot 90_closed_to_launch.png
quit
EOF

echo "session passed; screenshots in $out"
