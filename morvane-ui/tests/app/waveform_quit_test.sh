#!/usr/bin/env bash
# Quitting the real program while the waveform of a long sound is being
# decoded: under a fresh home, a new project gets a two-hour sound on its
# timeline, whose waveform needs one peak pass over the whole file, and as
# soon as the strip worker has begun that pass the user closes the editor
# and then the program. The pass must be stopped part way, as the worker
# says, and the worker waited for: neither left decoding while the program's
# static destructors run, nor waited for until the pass is done. The program
# ends with success after an orderly shutdown, none of its bounded waits
# having run out. Run it under xvfb-run (CTest does).
#
# Usage: waveform_quit_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"
source "$(dirname "$0")/strip_quit.sh"

export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy SPDLOG_LEVEL=debug
mkdir -p "$home/.morvane"
# Only the close may write a slot.
printf '[general]\nautosave_enabled = false\n' >"$home/.morvane/config.toml"

# Two hours of sound at 96 kHz, made in a second or two: ten seconds encoded
# once, then their packets copied over and over. The peak pass decodes every
# one of them, which takes seconds even on a fast machine, far longer than
# the steps from its start to the stop.
ffmpeg -v error -f lavfi -i sine=frequency=440:duration=10:sample_rate=96000 -ac 1 -c:a aac -b:a 32k \
  "$home/ten.m4a"
ffmpeg -v error -stream_loop -1 -i "$home/ten.m4a" -t 7200 -c copy "$home/long.m4a"

quit_while_decoding "$home/long.m4a" waveform
echo "waveform quit passed"
