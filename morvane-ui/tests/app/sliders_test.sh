#!/usr/bin/env bash
# One undo step per slider gesture, in every inspector, through the real
# program driven by input events (--script). A first run builds a project
# from generated media (a video with a blur, a sound, a title with its shadow
# on, a rectangle) and saves it; a second run opens it, so that the history
# starts empty, and drags each kind of slider twenty pointer moves long: the
# title's font size, its scale row and its shadow distance, the video's
# opacity, crop and blur radius, the rectangle's width, and the sound's volume
# and fade. After each drag the value has changed and the history holds a
# step; one undo must empty it again and bring the value back, so a drag that
# left a step per move fails. Every drag leaves a screenshot in OUT_DIR. Run
# it under xvfb-run (CTest does).
#
# Usage: sliders_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"

export SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb

media=$home/media
mkdir -p "$media"
ffmpeg -v error -f lavfi -i testsrc2=size=320x240:rate=25:duration=4 -c:v libx264 -pix_fmt yuv420p "$media/clip.mp4"
ffmpeg -v error -f lavfi -i sine=frequency=440:duration=4 "$media/tone.wav"
project=$home/sliders.morvane

# Runs the program on a script; a failing step ends the test with the log.
play() {
  local name=$1
  shift
  local script=$out/$name.script
  cat >"$script"
  if ! (cd "$out" && timeout 240 "$program" --size 1600x1000 "$@" --script "$script") >"$out/$name.log" 2>&1; then
    grep -v "^$" "$out/$name.log" | tail -n 30
    echo "the sliders test failed in $name"
    exit 1
  fi
}

# N slow or quick wheel steps of DELTA on a point.
wheel() {
  for _ in $(seq "$2"); do
    echo "wheel $1 $3"
    echo "sleep ${4:-60}"
  done
}

# One gesture: NAME, the point pressed, the point let go, the property that
# the edit changes and its value before. The history is empty before the
# drag and holds a step after it; one undo empties it and restores the value.
gesture() {
  cat <<EOF
# $1
wait EditorStore.can_undo == false
drag $2 $3 20
wait $4 != $5
wait EditorStore.can_undo == true
shot $1.png
click timeline_panel/undo_button
wait EditorStore.can_undo == false
wait $4 == $5
EOF
}

# Rows of the timeline from the top: the rectangle, the title, the video,
# the sound.
play build <<EOF
wait launch_screen/new_card.visible == true
click launch_screen/new_card
wait main_editor_view.visible == true
wait AppState.close_pending == false
answer-open $media/clip.mp4
click library_panel/import_button
wait EditorStore.project.media.length == 1
answer-open $media/tone.wav
click library_panel/import_button
wait EditorStore.project.media.length == 2
sleep 500
drag media_grid/touch_area[0] timeline_panel.item.lanes_box@20,40
wait EditorStore.project.sequence.tracks.length == 1
sleep 300
drag media_grid/touch_area[1] timeline_panel.item.lanes_box@20,200
wait EditorStore.project.sequence.tracks.length == 2
sleep 300
click category_strip/tab_caption[2]
drag text_grid/touch_area[0] timeline_panel.item.lanes_box@60,10
wait EditorStore.project.sequence.tracks.length == 3
sleep 300
click category_strip/tab_caption[3]
wait shape_grid/caption[1].text == Rectangle
drag shape_grid/touch_area[1] timeline_panel.item.lanes_box@200,10
wait EditorStore.project.sequence.tracks.length == 4
sleep 300
click timeline_panel.item.lanes[2].clips[0]@10,10
click category_strip/tab_caption[4]
wait effects_grid/caption[0].text == "Gaussian Blur"
click effects_grid/touch_area[0]
wait visual_clip_inspector.item.clip_row.effects.length == 1
click timeline_panel.item.lanes[1].clips[0]@10,10
wait text_inspector.item.clip_row.text == Title
$(wheel text_inspector/viewport@8,200 40 -120)
sleep 500
click text_inspector/shadow_header/title_touch
wait text_inspector.item.clip_row.text_style.shadow_enabled == true
shot built.png
answer-save $project
key Ctrl+S
wait EditorStore.has_path == true
wait EditorStore.dirty == false
quit
wait AppState.close_pending == true
quit
EOF
test -s "$project" || { echo "no project file was saved"; exit 1; }

# The inspector columns are 457 high: the scale row stands 713 down the
# title's column and the shadow rows at its end (1708), the blur at the end
# of the video's. A wheel step given a second to settle moves the column by
# 72; quicker ones are only sent to reach an end.
play sliders --project "$project" <<EOF
wait main_editor_view.visible == true
wait EditorStore.project.sequence.tracks.length == 4
sleep 500
click timeline_panel.item.lanes[1].clips[0]@10,10
wait text_inspector.item.clip_row.text == Title
$(gesture font_size text_inspector/size_slider/size_knob text_inspector/size_slider/size_knob@47,7 \
  text_inspector.item.clip_row.text_style.size 90)
$(wheel text_inspector/viewport@8,200 7 -120 1000)
wait text_inspector/viewport.contentY >= 280
wait text_inspector/viewport.contentY <= 700
$(gesture text_scale text_inspector/scale_row/thumb text_inspector/scale_row/thumb@47,7 \
  text_inspector.item.clip_row.transform_scale 1)
$(wheel text_inspector/viewport@8,200 30 -120)
wait text_inspector/viewport.contentY == 1251
$(gesture shadow_distance text_inspector/shadow_distance[0]/thumb text_inspector/shadow_distance[0]/thumb@47,7 \
  text_inspector.item.clip_row.text_style.shadow_distance 5)
click timeline_panel.item.lanes[2].clips[0]@10,10
wait visual_clip_inspector.item.clip_row.effects.length == 1
$(gesture opacity visual_clip_inspector/opacity_row/thumb visual_clip_inspector/opacity_row/thumb@-33,7 \
  visual_clip_inspector.item.clip_row.transform_opacity 1)
$(gesture crop visual_clip_inspector/left_row/thumb visual_clip_inspector/left_row/thumb@47,7 \
  visual_clip_inspector.item.clip_row.crop_x 0)
$(wheel visual_clip_inspector/viewport@8,200 30 -120)
wait visual_clip_inspector/viewport.contentY == 656
$(gesture blur visual_clip_inspector/effects_section/thumb visual_clip_inspector/effects_section/thumb@47,7 \
  "visual_clip_inspector.item.clip_row.effects[0].params[0].value" 4)
click timeline_panel.item.lanes[0].clips[0]@10,10
wait visual_clip_inspector.item.is_shape == true
$(wheel visual_clip_inspector/viewport@8,200 30 120)
wait visual_clip_inspector/viewport.contentY == 0
$(gesture shape_width visual_clip_inspector/shape_width_row/thumb visual_clip_inspector/shape_width_row/thumb@47,7 \
  visual_clip_inspector.item.clip_row.shape_width 200)
click timeline_panel.item.lanes[3].clips[0]@10,10
wait audio_clip_inspector.item.clip_row.name == tone
$(gesture volume audio_clip_inspector/volume_row/thumb audio_clip_inspector/volume_row/thumb@47,7 \
  audio_clip_inspector.item.clip_row.volume 1)
$(gesture fade_in audio_clip_inspector/fade_in_row/thumb audio_clip_inspector/fade_in_row/thumb@47,7 \
  audio_clip_inspector.item.clip_row.fade_in 0)
quit
wait AppState.close_pending == true
quit
EOF

echo "sliders passed: one undo step per gesture; screenshots in $out"
