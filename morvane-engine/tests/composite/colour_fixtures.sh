#!/usr/bin/env bash
# Generates the media of the colour tests into $1/engine_colour: the same
# slowly turning four-colour gradient (saturated, and smooth enough that 4:2:0
# chroma is the same however a reader places it) coded with each colour
# standard a user's files come in, 10 frames a second for one second: untagged
# SD and HD, H.264 tagged BT.709 in studio and in full range, SD tagged BT.709,
# 10-bit HEVC tagged BT.2020, DNxHR tagged BT.709 and an RGB (FFV1 GBRP) file.
# The H.264 and HEVC files are lossless. Existing files are kept; each file is
# written under a temporary name first, so an interrupted run leaves no
# half-written fixture behind.
set -euo pipefail
source "$MORVANE_FIXTURE_LIB"
enter_fixture_dir "$1/engine_colour"

gradient() { # gradient <size>
  echo "gradients=s=$1:r=10:d=1:n=4:c0=0xff2020:c1=0x20e020:c2=0x2020ff:c3=0xf0e020:seed=7:speed=0.05"
}
tags709='-colorspace bt709 -color_primaries bt709 -color_trc bt709'
x264() { # x264 <size> <filters> [output options...]
  local size=$1 filters=$2
  shift 2
  ff -f lavfi -i "$(gradient "$size")" -vf "$filters" "$@" -c:v libx264 -preset ultrafast -qp 0 -g 5 -bf 0 \
    -f mp4 "$tmp"
}

make untagged_640x360.mp4 'x264 640x360 format=yuv420p'
make untagged_1280x720.mp4 'x264 1280x720 format=yuv420p'
make bt709_1280x720.mp4 'x264 1280x720 scale=out_color_matrix=bt709:out_range=tv,format=yuv420p $tags709'
make bt709_640x360.mp4 'x264 640x360 scale=out_color_matrix=bt709:out_range=tv,format=yuv420p $tags709'
make bt709_full_1280x720.mp4 \
  'x264 1280x720 scale=out_color_matrix=bt709:out_range=pc,format=yuv420p $tags709 -color_range pc'
make bt2020_hevc10_1280x720.mp4 \
  'ff -f lavfi -i "$(gradient 1280x720)" -vf scale=out_color_matrix=bt2020:out_range=tv,format=yuv420p10le \
     -colorspace bt2020nc -color_primaries bt2020 -color_trc smpte2084 \
     -c:v libx265 -x265-params lossless=1:log-level=error -g 5 -bf 0 -f mp4 "$tmp"'
make bt709_dnxhr_1280x720.mov \
  'ff -f lavfi -i "$(gradient 1280x720)" -vf scale=out_color_matrix=bt709:out_range=tv,format=yuv422p $tags709 \
     -c:v dnxhd -profile:v dnxhr_sq -f mov "$tmp"'
# Full range through the decoder's conversions: 10-bit H.264, and 4:4:4 turned
# a quarter (a stream copy with the phone's rotate tag) and with pixels 4:3
# wide (480x360 seen as 640x360).
full709='scale=out_color_matrix=bt709:out_range=pc'
make bt709_full_10bit_640x360.mp4 'x264 640x360 $full709,format=yuv420p10le $tags709 -color_range pc'
make bt709_full_444_640x360.mp4 'x264 640x360 $full709,format=yuv444p $tags709 -color_range pc'
make bt709_full_444_turn90_360x640.mp4 \
  'ff -i bt709_full_444_640x360.mp4 -c copy -metadata:s:v:0 rotate=90 -f mp4 "$tmp"'
make bt709_full_444_sar_640x360.mp4 'x264 640x360 scale=480:360:out_color_matrix=bt709:out_range=pc,setsar=4/3,format=yuv444p $tags709 -color_range pc'
make gbrp_640x360.mkv 'ff -f lavfi -i "$(gradient 640x360)" -vf format=gbrp -c:v ffv1 -f matroska "$tmp"'
