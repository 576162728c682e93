#!/usr/bin/env bash
# Renders the program's screens with --screenshot on a virtual display and
# compares each with its reviewed golden image, allowing a few pixels of
# antialiasing drift. Run it under xvfb-run (CTest does).
#
# Every screen is drawn with the renderer the program picks for itself: on a
# machine whose only OpenGL draws on the CPU (Mesa's llvmpipe, as here and in
# CI) that is Qt Quick's software renderer, which the goldens show. The few
# screens with drop shadows, which only OpenGL draws, are taken once more with
# OpenGL asked for (the opengl_ goldens). The media_ shots are the program as
# a user finds it: a project with generated media opened by the editing
# worker, the thumbnails its thumbnail worker made in the library, clips with
# their filmstrips and waveform on the timeline and the frame its compositor
# drew in the preview.
#
# Usage: screenshot_test.sh PROGRAM GOLDEN_DIR OUT_DIR PROJECT
# With MORVANE_UPDATE_GOLDENS=1 the renders replace the goldens instead; look
# at every changed image before committing it.
set -euo pipefail
program=$1
goldens=$2
out=$3
project=$4
mkdir -p "$out"

# The shots show two fixed folders in the system's temporary folder (below):
# a second run of the suite on this machine (another checkout) waits here
# until the first has finished with them, rather than removing its files.
exec 9>>/tmp/morvane-screenshot.lock
if ! flock -n 9; then
  echo "waiting for another run's screenshots to finish"
  flock 9
fi

# The program starts its workers: give it a home of its own, so it neither
# reads the user's settings nor writes a frame cache or autosave there.
home=$(mktemp -d)
trap 'rm -rf "$home" "${hint_home:-}"' EXIT
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
export HOME=$home SDL_AUDIODRIVER=dummy
# A provider is set up, so the assistant shows its conversation rather than
# the set-up hint with this run's temporary path. Nothing is ever sent to it.
mkdir -p "$home/.morvane"
printf '[ai]\nbase_url = "http://127.0.0.1:9/v1"\nmodel = "screenshot"\n' >"$home/.morvane/config.toml"

# The `_hint` shots run with no provider set up, so the assistant shows its
# set-up hint; the hint names the settings file, so their home is one fixed
# place.
hint_home=/tmp/morvane-screenshot-no-provider
rm -rf "$hint_home"
mkdir -p "$hint_home"

# The project inspector shows the project file's path, so the fixtures are
# opened from one fixed place: the shots then match from any checkout.
fixtures=/tmp/morvane-screenshot-fixtures
mkdir -p "$fixtures"
for file in "$(dirname "$project")"/*.morvane; do
  base=$(basename "$file")
  cp "$file" "$fixtures/.$base.$$"
  mv -f "$fixtures/.$base.$$" "$fixtures/$base"
done
project=$fixtures/$(basename "$project")

# Per-pixel colour tolerance, and how many pixels may still differ.
fuzz=2%
max_pixels=60

# name, then the program's arguments
shots=(
  "window_graphite --theme 0 --size 1280x800"
  "window_ember --theme 1 --size 1280x800"
  "window_dark_blue --theme 2 --size 1280x800"
  "window_least_graphite --theme 0 --size 640x480"
  "window_least_ember --theme 1 --size 640x480"
  "window_least_dark_blue --theme 2 --size 640x480"
  "window_least_hint_graphite --theme 0 --size 640x480"
  "window_least_hint_ember --theme 1 --size 640x480"
  "window_least_hint_dark_blue --theme 2 --size 640x480"
  "window_1366x768_graphite --theme 0 --size 1366x768"
  "window_1366x768_ember --theme 1 --size 1366x768"
  "window_1366x768_dark_blue --theme 2 --size 1366x768"
  "window_1366x768_hint_graphite --theme 0 --size 1366x768"
  "window_1366x768_hint_ember --theme 1 --size 1366x768"
  "window_1366x768_hint_dark_blue --theme 2 --size 1366x768"
  "gallery_graphite --theme 0 --size 800x600 --screen gallery"
  "gallery_ember --theme 1 --size 800x600 --screen gallery"
  "gallery_dark_blue --theme 2 --size 800x600 --screen gallery"
  "dropdowns_graphite --theme 0 --size 800x380 --screen dropdowns"
  "dropdowns_ember --theme 1 --size 800x380 --screen dropdowns"
  "dropdowns_dark_blue --theme 2 --size 800x380 --screen dropdowns"
  "editor_graphite --theme 0 --size 1600x1000 --screen editor"
  "editor_ember --theme 1 --size 1600x1000 --screen editor"
  "editor_dark_blue --theme 2 --size 1600x1000 --screen editor"
  "editor_no_agent_graphite --theme 0 --size 1600x1000 --screen editor_no_agent"
  "editor_no_agent_ember --theme 1 --size 1600x1000 --screen editor_no_agent"
  "editor_no_agent_dark_blue --theme 2 --size 1600x1000 --screen editor_no_agent"
  "launch_empty_graphite --theme 0 --size 1280x800"
  "launch_empty_ember --theme 1 --size 1280x800"
  "launch_empty_dark_blue --theme 2 --size 1280x800"
  "launch_recent_graphite --theme 0 --size 1280x800"
  "launch_recent_ember --theme 1 --size 1280x800"
  "launch_recent_dark_blue --theme 2 --size 1280x800"
  "export_ready_graphite --theme 0 --size 800x560 --screen export_ready"
  "export_running_graphite --theme 0 --size 800x560 --screen export_running"
  "export_done_dark_blue --theme 2 --size 800x560 --screen export_done"
  "export_failed_ember --theme 1 --size 800x560 --screen export_failed"
  "canvas_graphite --theme 0 --size 800x560 --screen canvas"
  "timeline_graphite --theme 0 --size 1600x1000 --screen editor_no_agent"
  "timeline_ember --theme 1 --size 1600x1000 --screen editor_no_agent"
  "timeline_dark_blue --theme 2 --size 1600x1000 --screen editor_no_agent"
  "toolbar_graphite --theme 0 --size 1280x140 --screen toolbar"
  "toolbar_ember --theme 1 --size 1280x140 --screen toolbar"
  "toolbar_dark_blue --theme 2 --size 1280x140 --screen toolbar"
  "inspector_widgets_graphite --theme 0 --size 800x600 --screen inspector_widgets"
  "inspector_widgets_ember --theme 1 --size 800x600 --screen inspector_widgets"
  "inspector_widgets_dark_blue --theme 2 --size 800x600 --screen inspector_widgets"
  "fullscreen_graphite --theme 0 --size 1280x800 --screen fullscreen"
  "fullscreen_ember --theme 1 --size 1280x800 --screen fullscreen"
  "fullscreen_dark_blue --theme 2 --size 1280x800 --screen fullscreen"
  "library_graphite --theme 0 --size 1600x1000 --screen editor"
  "library_ember --theme 1 --size 1600x1000 --screen editor"
  "library_dark_blue --theme 2 --size 1600x1000 --screen editor"
  "relink_graphite --theme 0 --size 800x560 --screen relink"
  "relink_ember --theme 1 --size 800x560 --screen relink"
  "relink_dark_blue --theme 2 --size 800x560 --screen relink"
  "confirm_delete_graphite --theme 0 --size 800x560 --screen confirm_delete"
  "confirm_delete_ember --theme 1 --size 800x560 --screen confirm_delete"
  "confirm_delete_dark_blue --theme 2 --size 800x560 --screen confirm_delete"
  "message_graphite --theme 0 --size 800x560 --screen message"
  "message_ember --theme 1 --size 800x560 --screen message"
  "message_dark_blue --theme 2 --size 800x560 --screen message"
  "clips_graphite --theme 0 --size 1600x1000 --screen editor_clips"
  "clips_ember --theme 1 --size 1600x1000 --screen editor_clips"
  "clips_dark_blue --theme 2 --size 1600x1000 --screen editor_clips"
  "inspector_project_graphite --theme 0 --size 366x716 --screen inspector_project"
  "inspector_project_ember --theme 1 --size 366x716 --screen inspector_project"
  "inspector_project_dark_blue --theme 2 --size 366x716 --screen inspector_project"
  "inspector_missing_graphite --theme 0 --size 366x716 --screen inspector_missing"
  "inspector_missing_ember --theme 1 --size 366x716 --screen inspector_missing"
  "inspector_missing_dark_blue --theme 2 --size 366x716 --screen inspector_missing"
  "inspector_text_graphite --theme 0 --size 366x716 --screen inspector_text"
  "inspector_text_ember --theme 1 --size 366x716 --screen inspector_text"
  "inspector_text_dark_blue --theme 2 --size 366x716 --screen inspector_text"
  "inspector_text_palette_graphite --theme 0 --size 366x716 --screen inspector_text_palette"
  "inspector_text_palette_ember --theme 1 --size 366x716 --screen inspector_text_palette"
  "inspector_text_palette_dark_blue --theme 2 --size 366x716 --screen inspector_text_palette"
  "inspector_text_effects_graphite --theme 0 --size 366x716 --screen inspector_text_effects"
  "inspector_text_effects_ember --theme 1 --size 366x716 --screen inspector_text_effects"
  "inspector_text_effects_dark_blue --theme 2 --size 366x716 --screen inspector_text_effects"
  "inspector_visual_graphite --theme 0 --size 366x1500 --screen inspector_visual"
  "inspector_visual_ember --theme 1 --size 366x1500 --screen inspector_visual"
  "inspector_visual_dark_blue --theme 2 --size 366x1500 --screen inspector_visual"
  "inspector_shape_graphite --theme 0 --size 366x716 --screen inspector_shape"
  "inspector_shape_ember --theme 1 --size 366x716 --screen inspector_shape"
  "inspector_shape_dark_blue --theme 2 --size 366x716 --screen inspector_shape"
  "inspector_keyframed_graphite --theme 0 --size 366x716 --screen inspector_keyframed"
  "inspector_keyframed_ember --theme 1 --size 366x716 --screen inspector_keyframed"
  "inspector_keyframed_dark_blue --theme 2 --size 366x716 --screen inspector_keyframed"
  "transform_sections_graphite --theme 0 --size 350x660 --screen transform_sections"
  "transform_sections_ember --theme 1 --size 350x660 --screen transform_sections"
  "transform_sections_dark_blue --theme 2 --size 350x660 --screen transform_sections"
  "settings_ai_graphite --theme 0 --size 900x620 --screen settings_ai"
  "settings_ai_ember --theme 1 --size 900x620 --screen settings_ai"
  "settings_ai_dark_blue --theme 2 --size 900x620 --screen settings_ai"
  "settings_appearance_graphite --theme 0 --size 900x620 --screen settings_appearance"
  "settings_appearance_ember --theme 1 --size 900x620 --screen settings_appearance"
  "settings_appearance_dark_blue --theme 2 --size 900x620 --screen settings_appearance"
  "settings_general_graphite --theme 0 --size 900x620 --screen settings_general"
  "settings_general_ember --theme 1 --size 900x620 --screen settings_general"
  "settings_general_dark_blue --theme 2 --size 900x620 --screen settings_general"
  "settings_cache_graphite --theme 0 --size 900x620 --screen settings_cache"
  "settings_cache_ember --theme 1 --size 900x620 --screen settings_cache"
  "settings_cache_dark_blue --theme 2 --size 900x620 --screen settings_cache"
  "library_grids_graphite --theme 0 --size 1050x640 --screen library_grids"
  "library_grids_ember --theme 1 --size 1050x640 --screen library_grids"
  "library_grids_dark_blue --theme 2 --size 1050x640 --screen library_grids"
  "library_grids_selected_graphite --theme 0 --size 1050x640 --screen library_grids_selected"
  "overlays_drag_graphite --theme 0 --size 1600x1000 --screen overlays_drag"
  "overlays_drag_ember --theme 1 --size 1600x1000 --screen overlays_drag"
  "overlays_drag_dark_blue --theme 2 --size 1600x1000 --screen overlays_drag"
  "overlays_trim_graphite --theme 0 --size 1600x1000 --screen overlays_trim"
  "overlays_trim_ember --theme 1 --size 1600x1000 --screen overlays_trim"
  "overlays_trim_dark_blue --theme 2 --size 1600x1000 --screen overlays_trim"
  "overlays_marquee_graphite --theme 0 --size 1600x1000 --screen overlays_marquee"
  "overlays_marquee_ember --theme 1 --size 1600x1000 --screen overlays_marquee"
  "overlays_marquee_dark_blue --theme 2 --size 1600x1000 --screen overlays_marquee"
  "overlays_group_invalid_graphite --theme 0 --size 1600x1000 --screen overlays_group_invalid"
  "overlays_group_invalid_ember --theme 1 --size 1600x1000 --screen overlays_group_invalid"
  "overlays_group_invalid_dark_blue --theme 2 --size 1600x1000 --screen overlays_group_invalid"
  "agent_graphite --theme 0 --size 440x900 --screen agent"
  "agent_ember --theme 1 --size 440x900 --screen agent"
  "agent_dark_blue --theme 2 --size 440x900 --screen agent"
  "inspector_audio_graphite --theme 0 --size 366x800 --screen inspector_audio"
  "inspector_audio_ember --theme 1 --size 366x800 --screen inspector_audio"
  "inspector_audio_dark_blue --theme 2 --size 366x800 --screen inspector_audio"
  "decorations_graphite --theme 0 --size 1600x1000 --screen editor_decorations"
  "decorations_ember --theme 1 --size 1600x1000 --screen editor_decorations"
  "decorations_dark_blue --theme 2 --size 1600x1000 --screen editor_decorations"
)

# The launch shots open no project; the launch_recent ones find twelve
# projects in their recent file, of which the list holds the newest ten (the
# badge reads 10). The list does not scroll, so the window grows to the
# launch screen's least height, which holds all ten rows.
recent_config=$home/recent-config
mkdir -p "$recent_config/Morvane"
printf '[%s]\n' "$(for n in "Harbour walk" "Interview A-cam" "Product teaser v3" "Wedding highlights" "Drone reel" \
  "Podcast episode 12" "Tutorial - colour basics" "Trailer cut" "Street food" "Morning run" \
  "Old archive 1" "Old archive 2"; do printf '"/home/ed/Videos/%s.morvane",' "$n"; done | sed 's/,$//')" \
  >"$recent_config/Morvane/recent.json"

# Screens with drop shadows (dialog cards, the settings dialog, dropdowns,
# the text colour popup), taken again with OpenGL: the software renderer
# draws them without the shadow.
opengl_shots=(
  dropdowns_ember export_ready_graphite export_running_graphite export_done_dark_blue export_failed_ember
  canvas_graphite relink_graphite confirm_delete_dark_blue message_ember settings_ai_graphite
  inspector_text_palette_graphite
)

failed=0
# Set when the program draws with OpenGL by its own choice: the goldens are
# the software renderer's, so this machine cannot check them.
picked_opengl=0

# check SHOT: compares $out/SHOT.png with its golden, or replaces the golden.
check() {
  local shot=$1
  if [ "${MORVANE_UPDATE_GOLDENS:-0}" = 1 ]; then
    cp "$out/$shot.png" "$goldens/$shot.png"
    echo "updated $goldens/$shot.png"
    return
  fi
  if [ ! -f "$goldens/$shot.png" ]; then
    echo "no golden for $shot; render is $out/$shot.png"
    failed=1
    return
  fi
  # compare writes the count of differing pixels to stderr.
  local differing
  differing=$(compare -metric AE -fuzz "$fuzz" "$goldens/$shot.png" "$out/$shot.png" "$out/$shot.diff.png" 2>&1 || true)
  differing=${differing%% *}
  if ! [[ "$differing" =~ ^[0-9]+$ ]] || [ "$differing" -gt "$max_pixels" ]; then
    echo "$shot: $differing pixels differ from the golden (see $out/$shot.png and $out/$shot.diff.png)"
    failed=1
  else
    echo "$shot: $differing pixels differ"
  fi
}

# renderer_of LOG: whether the program's log says it picked the software
# renderer (0) or OpenGL (1); anything else fails the test.
renderer_of() {
  if grep -q "window drawn by the software renderer" <<<"$1"; then return 0; fi
  if grep -q "window drawn with OpenGL" <<<"$1"; then
    picked_opengl=1
    return 1
  fi
  echo "the program did not say which renderer it picked"
  failed=1
  return 1
}

# take NAME ARGS RENDERER: RENDERER is "auto" (the program's pick) or
# "opengl"; the OpenGL shots are named opengl_NAME.
take() {
  local name=$1 args=$2 renderer=$3
  local fixture=(--project "$project")
  case $name in
    launch_*) fixture=() ;;
    # The library shots open a project with six media files.
    library_*) fixture=(--project "$(dirname "$project")/library.morvane") ;;
    # A project whose three media files are nowhere on this machine.
    relink_*) fixture=(--project "$(dirname "$project")/missing_media.morvane") ;;
    # A music clip with keyframed volume, beats and a speed ramp over a voice track.
    inspector_audio_*) fixture=(--project "$(dirname "$project")/audio.morvane") ;;
    # Clips, markers and flagged tracks next to the gallery fixture.
    timeline_* | clips_* | overlays_* | inspector_project_* | inspector_missing_* | inspector_text_*)
      fixture=(--project "$(dirname "$project")/timeline.morvane") ;;
    # A video clip with a blur and a vignette, and a rectangle.
    inspector_visual_* | inspector_shape_*) fixture=(--project "$(dirname "$project")/visual.morvane") ;;
    # A solid clip with keyframed position and scale, rotated, faded,
    # cropped and flipped.
    transform_sections_* | inspector_keyframed_*) fixture=(--project "$(dirname "$project")/transform.morvane") ;;
    # Media, text, solid and shape clips with fades, beats and keyframes.
    decorations_*) fixture=(--project "$(dirname "$project")/decorations.morvane") ;;
    # The editor at its least size (the window grows to it from the smaller
    # size asked for) and on a 1366 x 768 screen.
    window_least_* | window_1366x768_*) fixture=(--project "$(dirname "$project")/timeline.morvane") ;;
  esac
  local shot=$name log
  if [ "$renderer" = opengl ]; then shot=opengl_$name; fi
  log=$(
    if [[ $name == launch_recent_* ]]; then export XDG_CONFIG_HOME=$recent_config; fi
    if [[ $name == *_hint_* ]]; then export HOME=$hint_home; fi
    if [ "$renderer" = opengl ]; then export QSG_RHI_BACKEND=opengl; else unset QT_QUICK_BACKEND QSG_RHI_BACKEND; fi
    # shellcheck disable=SC2086  # the arguments are split on purpose
    QT_QPA_PLATFORM=xcb "$program" "${fixture[@]}" $args --screenshot "$out/$shot.png" 2>&1
  ) || { echo "$log"; echo "$shot: the program failed"; failed=1; return; }
  if [ "$renderer" = auto ] && ! renderer_of "$log"; then return; fi
  check "$shot"
}

# The media shots' files, made the way a user's arrive: camera-like H.264
# video with and without sound, a still picture and a piece of music. They
# live in one fixed place, which the fixture project names.
# Every shot must come out the same on any machine, so no picture may follow
# a choice the machine makes. How x264 codes a picture follows the threads it
# picks from the processors and the instruction sets it finds; coded
# losslessly, the pictures decode to the source's own samples whatever it
# decides. swscale's colour conversions are asked to be bit-exact, as its
# faster ones follow the instruction sets too. AAC's encoder (the native one)
# and WAV do not vary.
media=$fixtures/media
mkdir -p "$media"
harbour_walk=(-f lavfi -i testsrc2=size=1280x720:rate=30:duration=6 -f lavfi -i sine=frequency=440:duration=6)
drone_reel=(-f lavfi -i mandelbrot=size=640x360:rate=30 -t 4)
# h264 OUTPUT INPUTS [OPTION...]: the inputs (the name of an array of
# ffmpeg's input arguments) coded losslessly into OUTPUT, a keyframe a
# second as cameras write them.
h264() {
  local output=$1
  local -n inputs=$2
  shift 2
  ffmpeg -v error -y "${inputs[@]}" -c:v libx264 -qp 0 -g 30 -pix_fmt yuv420p -sws_flags +accurate_rnd+bitexact "$@" \
    "$output"
}
# pictures FILE: a checksum of the decoded pictures.
pictures() { ffmpeg -v error -i "$1" -map 0:v -f framemd5 - | grep -v '^#' | md5sum; }
h264 "$media/Harbour walk.mp4" harbour_walk -c:a aac -shortest
h264 "$media/Drone reel.mp4" drone_reel
ffmpeg -v error -y -f lavfi -i smptebars=size=800x800 -frames:v 1 -sws_flags +accurate_rnd+bitexact "$media/Colour bars.png"
ffmpeg -v error -y -f lavfi -i "aevalsrc=0.6*sin(2*PI*220*t)*(0.55+0.45*sin(2*PI*0.75*t)):s=48000:c=stereo:d=8" \
  "$media/Theme tune.wav"
# x264 decides otherwise with another preset, one thread and no assembly:
# the pictures must not change.
for name in harbour_walk drone_reel; do
  h264 "$out/$name.check.mp4" "$name" -an -preset ultrafast -threads 1 -x264-params asm=0
done
if [ "$(pictures "$media/Harbour walk.mp4")" != "$(pictures "$out/harbour_walk.check.mp4")" ] ||
  [ "$(pictures "$media/Drone reel.mp4")" != "$(pictures "$out/drone_reel.check.mp4")" ]; then
  echo "the media's pictures follow x264's decisions: the media shots would differ from machine to machine"
  failed=1
fi

# media_shot NAME THEME: the editor once the worker has opened the media
# project and every picture has arrived: all four thumbnails shown, the
# preview's frame, and every tile the clips asked for (once the first came,
# so the clips have asked). Also checks that the still's thumbnail is cut to
# the tile's rounded corners: each corner pixel shows the panel behind the
# tile, the picture shows just inside the top corners.
media_shot() {
  local name=$1 theme=$2 log
  cat >"$out/$name.script" <<SCRIPT
wait EditorStore.project.media.length == 4 30000
wait thumbnail[3].visible == true 30000
wait preview_frame_item.uploads >= 1 30000
wait StripBackend.revision >= 1 30000
wait StripBackend.tiles_in_flight == 0 60000
locate application_menu_bar@0,0
locate thumbnail[2]@0,0
shot $out/$name.png
SCRIPT
  log=$(
    unset QT_QUICK_BACKEND QSG_RHI_BACKEND
    QT_QPA_PLATFORM=xcb "$program" --project "$fixtures/media.morvane" --theme "$theme" --size 1600x1000 \
      --script "$out/$name.script" 2>&1
  ) || { echo "$log"; echo "$name: the program failed"; failed=1; return; }
  if ! renderer_of "$log"; then return; fi
  local window_x window_y tile_x tile_y
  read -r window_x window_y < <(sed -n 's/^script: locate application_menu_bar \([0-9-]*\) \([0-9-]*\)$/\1 \2/p' <<<"$log") || true
  read -r tile_x tile_y < <(sed -n 's/^script: locate thumbnail\[2\] \([0-9-]*\) \([0-9-]*\)$/\1 \2/p' <<<"$log") || true
  if [ -z "$window_x" ] || [ -z "$tile_x" ]; then
    echo "$log"
    echo "$name: the script did not locate the window and the tile"
    failed=1
    return
  fi
  local panel=(38,38,38 36,30,25 26,32,48)
  if ! python3 - "$out/$name.png" $((tile_x - window_x)) $((tile_y - window_y)) "${panel[$theme]}" <<'PY'; then
import subprocess, sys
path, x0, y0, panel = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), [int(v) for v in sys.argv[4].split(",")]
# The tile's 100 x 100 pixels, RGB, a row after another.
tile = subprocess.run(["convert", path, "-crop", f"100x100+{x0}+{y0}", "+repage", "-depth", "8", "rgb:-"],
                      check=True, capture_output=True).stdout

def pixel(x, y):
    return list(tile[3 * (100 * y + x):3 * (100 * y + x) + 3])

def off(a, b):
    return max(abs(p - q) for p, q in zip(a, b))

bad = []
for x, y in [(0, 0), (99, 0), (0, 99), (99, 99)]:
    p = pixel(x, y)
    if off(p, panel) > 12:
        bad.append(f"corner {x},{y} is {p}, not the panel's {panel}")
for x, y in [(3, 3), (96, 3)]:
    p = pixel(x, y)
    if off(p, panel) < 60:
        bad.append(f"the picture does not reach {x},{y}: {p}")
print(f"still's tile at {x0},{y0}: " + ("; ".join(bad) if bad else "round corners"))
sys.exit(1 if bad else 0)
PY
    failed=1
  fi
  check "$name"
}

declare -A shot_args
for shot in "${shots[@]}"; do
  read -r name args <<<"$shot"
  shot_args[$name]=$args
  take "$name" "$args" auto
done
for name in "${opengl_shots[@]}"; do
  take "$name" "${shot_args[$name]}" opengl
done
media_shot media_graphite 0
media_shot media_ember 1
media_shot media_dark_blue 2
if [ "$picked_opengl" = 1 ]; then
  echo "the program draws with OpenGL on this machine; its goldens are the software renderer's: skipped"
  exit 77
fi
exit "$failed"
