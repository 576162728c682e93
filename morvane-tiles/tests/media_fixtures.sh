#!/usr/bin/env bash
# Generates the media of the strip and thumbnail worker tests into
# $1/tiles. Existing files are kept.
set -euo pipefail
source "$MORVANE_FIXTURE_LIB"
enter_fixture_dir "$1/tiles"

# A grey ramp: the luma of each frame is 40 x its whole second, so a
# filmstrip frame shows which instant it was taken from.
make ramp.mp4 "h264 'nullsrc=s=64x48:r=10:d=4,format=yuv420p,geq=lum=40*floor(T):cb=128:cr=128' 10"
# A still picture for the image thumbnail.
make still.png 'ff -f lavfi -i "color=c=0x3366cc:s=320x160:d=1" -frames:v 1 "$tmp.png" && mv "$tmp.png" "$tmp"'
# Constant mono sound levels, exact in 32-bit float.
make silent.wav 'ff -f lavfi -i "aevalsrc=exprs=0:s=8000:d=2" -c:a pcm_f32le -f wav "$tmp"'
make half.wav 'ff -f lavfi -i "aevalsrc=exprs=0.5:s=8000:d=2" -c:a pcm_f32le -f wav "$tmp"'
# 25 000 seconds at 100 samples per second (one sample per waveform peak):
# silent for the first 20 000 seconds, then loud. More than the peak cap.
make long.wav 'ff -f lavfi -i "aevalsrc=exprs=0.5*gte(t\,20000):s=100:d=25000" -c:a pcm_s16le -f wav "$tmp"'
# Text under a media file's name.
make broken.mp4 'for i in $(seq 64); do echo "this is not a video"; done > "$tmp"'
