#!/usr/bin/env bash
# Generates the media of the frame conversion and decoder pool tests into
# $1/engine_frames: two short videos of different content and keyframe
# spacing, a solid-colour video whose decoded planes carry row padding, a
# large PNG and a small JPEG still, and a file that is no media at all.
# Existing files are kept; each file is written under a temporary name first,
# so an interrupted run never leaves a half-written fixture behind.
set -euo pipefail
source "$MORVANE_FIXTURE_LIB"
enter_fixture_dir "$1/engine_frames"

make bars_gop5.mp4 'h264 "testsrc2=s=64x48:r=10:d=2" 5'
make gradient_gop10.mp4 'h264 "gradients=s=64x48:r=10:d=2" 10'
# 40 pixels wide: FFmpeg pads decoded rows past the visible width, so the
# conversions must step rows by the stride.
make red_40x24.mp4 'h264 "color=c=red:s=40x24:r=10:d=1" 5'
make still_6000x4000.png 'ff -f lavfi -i "color=c=0x3366cc:s=6000x4000:d=1" -frames:v 1 -f image2 -c:v png "$tmp"'
make still_800x600.jpg 'ff -f lavfi -i "testsrc2=s=800x600:d=1" -frames:v 1 -f image2 -c:v mjpeg "$tmp"'
make not_media.mp4 'echo "this is not a video" >"$tmp"'
