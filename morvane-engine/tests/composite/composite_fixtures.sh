#!/usr/bin/env bash
# Generates the media of the layer resolution and frame rendering tests into
# $1/engine_composite: solid-colour videos whose pixels are known exactly, a
# video split into two coloured halves (crop and mirror), a video whose frames
# all differ (which frame a transition side shows), solid PNG and JPEG stills,
# and a short 3840 x 2160 video. Existing files are kept; each file is written
# under a temporary name first, so an interrupted run leaves no half-written
# fixture behind.
set -euo pipefail
source "$MORVANE_FIXTURE_LIB"
enter_fixture_dir "$1/engine_composite"

# 10 frames a second, 3 seconds: 30 frames each.
make orange_640x360.mp4 'h264 "color=c=0xD08040:s=640x360:r=10:d=3" 10'
make teal_640x360.mp4 'h264 "color=c=0x2090A0:s=640x360:r=10:d=3" 10'
make split_640x360.mp4 'h264 "color=c=0xC03030:s=320x360:r=10:d=3[a];color=c=0x30B040:s=320x360:r=10:d=3[b];[a][b]hstack" 10'
make frames_640x360.mp4 'h264 "testsrc2=s=640x360:r=10:d=3" 5'
make big_3840x2160.mp4 'h264 "color=c=0x4060A0:s=3840x2160:r=10:d=0.5" 5'
make violet_320x180.png 'ff -f lavfi -i "color=c=0x8040C0:s=320x180:d=1" -frames:v 1 -f image2 -c:v png "$tmp"'
make yellow_320x180.jpg 'ff -f lavfi -i "color=c=0xE0D020:s=320x180:d=1" -frames:v 1 -f image2 -c:v mjpeg "$tmp"'
