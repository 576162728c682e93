#!/usr/bin/env bash
# Generates the media the worker's session tests import into $1/worker,
# one file of each kind the pool tells apart. Existing files are kept.
set -euo pipefail
source "$MORVANE_FIXTURE_LIB"
enter_fixture_dir "$1/worker"

# One second of video with a sound track.
make av.mp4 'ff -f lavfi -i "testsrc=size=64x48:rate=24:duration=1" -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=1" -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest -f mp4 "$tmp"'
# Sound alone.
make tone.wav 'ff -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=1" -c:a pcm_s16le -f wav "$tmp"'
# A still picture.
make still.png 'ff -f lavfi -i "testsrc=size=64x48:rate=1:duration=1" -frames:v 1 -f image2 -c:v png "$tmp"'
# Text under a video's name: the probe must refuse it.
make anim.webp 'ff -f lavfi -i "testsrc=size=64x48:rate=10:duration=1" -c:v libwebp_anim -lossless 1 -loop 0 -f webp "$tmp"'
make text.mp4 'printf "this is not a video\n" >"$tmp"'
# The video with its index at its end, cut off before it: nothing can open it.
make truncated_index.mp4 'head -c $(( $(stat -c %s av.mp4) * 7 / 10 )) av.mp4 >"$tmp"'
