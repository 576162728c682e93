#!/usr/bin/env bash
# Quitting the real program while the filmstrip of a long clip is being
# decoded: under a fresh home, a new project's timeline is zoomed out and
# then gets a five-minute clip, so that the very first filmstrip asked for
# is many tiles, each a seek and a long decode of its own, and as soon as
# the strip worker has begun decoding it the user closes the editor and then
# the program. The strip worker must be
# stopped and waited for: neither left decoding while the program's static
# destructors run, nor waited for until it has served its queue or finished
# the decode in hand, which it says it stopped part way. The program ends
# with success after an orderly shutdown, none of its bounded waits having
# run out. Run it under xvfb-run (CTest does).
#
# Usage: filmstrip_quit_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"
source "$(dirname "$0")/strip_quit.sh"

export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy SPDLOG_LEVEL=debug
mkdir -p "$home/.morvane"
# Only the close may write a slot.
printf '[general]\nautosave_enabled = false\n' >"$home/.morvane/config.toml"

# One keyframe: five seconds of busy 4K pictures, then grey ones a second
# apart, small on disk. Every tile past the first seconds seeks back to the
# start and decodes 120 of the busy pictures, about a second's work on its
# own, so the strip takes far longer than the steps from its start to the
# stop.
ffmpeg -v error -f lavfi -i testsrc2=size=3840x2160:rate=25:duration=5 \
  -f lavfi -i color=c=gray:size=3840x2160:rate=1:duration=295 -filter_complex "[0:v][1:v]concat=n=2:v=1:a=0" \
  -fps_mode vfr -c:v libx264 -preset ultrafast -crf 40 -g 100000 -sc_threshold 0 -pix_fmt yuv420p "$home/long.mp4"

quit_while_decoding "$home/long.mp4" filmstrip "wheel timeline_panel.item.lanes_box@20,40 -120 ctrl
wheel timeline_panel.item.lanes_box@20,40 -120 ctrl
wheel timeline_panel.item.lanes_box@20,40 -120 ctrl
wait TimelineStore.zoom < 1 60000
"
echo "filmstrip quit passed"
