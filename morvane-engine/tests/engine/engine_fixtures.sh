#!/usr/bin/env bash
# Generates the media of the engine and project command tests into
# $1/engine_engine: a video with sound, a sound-only file, PNG and JPEG
# stills, a clip at 30000/1001, flat-colour variants of the video with sound
# and of the 30000/1001 clip for rendered-frame checks, and one-frame videos
# whose picture sizes exercise the preview-size rule of the frame cache (odd
# sides and very tall or very wide pictures, hence FFV1, which takes any size).
# Existing files are kept; each file is written under a temporary name first,
# so an interrupted run never leaves a half-written fixture behind.
set -euo pipefail
source "$MORVANE_FIXTURE_LIB"
enter_fixture_dir "$1/engine_engine"

make av_320x240.mp4 'ff -f lavfi -i "testsrc2=s=320x240:r=24:d=2" -f lavfi -i "sine=f=440:r=48000:d=2" \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 12 -c:a aac -shortest -f mp4 "$tmp"'
make tone.m4a 'ff -f lavfi -i "sine=f=660:r=48000:d=2" -c:a aac -f ipod "$tmp"'
make still_64x48.png 'ff -f lavfi -i "testsrc2=s=64x48:d=1" -frames:v 1 -f image2 -c:v png "$tmp"'
make still_64x48.jpg 'ff -f lavfi -i "testsrc2=s=64x48:d=1" -frames:v 1 -f image2 -c:v mjpeg "$tmp"'
make ntsc_64x48.mp4 'ff -f lavfi -i "testsrc2=s=64x48:r=30000/1001:d=1" -c:v libx264 -preset ultrafast \
  -pix_fmt yuv420p -f mp4 "$tmp"'
# A second, different video to relink to.
make bars_160x120.mp4 'ff -f lavfi -i "smptebars=s=160x120:r=25:d=1" -c:v libx264 -preset ultrafast \
  -pix_fmt yuv420p -f mp4 "$tmp"'

# Flat colours whose rendered pixels are known: a video with sound, and a
# 30000/1001 clip that turns from red to blue halfway (15 frames each), so a
# preview frame shows which half of the clip it was taken from.
make lime_av_320x180.mp4 'ff -f lavfi -i "color=c=0x60C030:s=320x180:r=24:d=1" -f lavfi -i "sine=f=440:r=48000:d=1" \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 12 -c:a aac -shortest -f mp4 "$tmp"'
make redblue_ntsc_320x180.mp4 'ff -f lavfi -i "color=c=0xC03030:s=320x180:r=30000/1001:d=0.5[a];
  color=c=0x3040C0:s=320x180:r=30000/1001:d=0.5[b];[a][b]concat=n=2:v=1:a=0" -c:v libx264 -preset ultrafast \
  -pix_fmt yuv420p -g 15 -keyint_min 15 -sc_threshold 0 -bf 0 -f mp4 "$tmp"'

for size in 3840x2160 1920x1081 1919x1079 1279x719 3x2000; do
  # Grey from the start: a colour source left to pick its own format would
  # negotiate 4:2:0 and lose the odd row and column.
  make "size_${size}.mkv" "ff -f lavfi -i color=c=gray:s=${size}:r=1:d=1,format=gray -frames:v 1 -c:v ffv1 \
    -f matroska \"\$tmp\""
done
