#!/usr/bin/env bash
# Generates the media of the audio playback tests into $1/playback. Existing
# files are kept.
set -euo pipefail
source "$MORVANE_FIXTURE_LIB"
enter_fixture_dir "$1/playback"

# Tones of amplitude 0.5 for levels and pitch, 32-bit float at 48 kHz so that
# reading them back is exact.
for hz in 440 1000; do
  make "tone${hz}.wav" "ff -f lavfi -i 'aevalsrc=exprs=0.5*sin(2*PI*${hz}*t)|0.5*sin(2*PI*${hz}*t):s=48000:d=8' -c:a pcm_f32le -f wav \"\$tmp\""
done
# Constant levels, so gains and fades show sample for sample.
make dc_half.wav 'ff -f lavfi -i "aevalsrc=exprs=0.5|0.5:s=48000:d=8" -c:a pcm_f32le -f wav "$tmp"'
make dc_minus_half.wav 'ff -f lavfi -i "aevalsrc=exprs=-0.5|-0.5:s=48000:d=8" -c:a pcm_f32le -f wav "$tmp"'
make dc_high.wav 'ff -f lavfi -i "aevalsrc=exprs=0.8|-0.8:s=48000:d=8" -c:a pcm_f32le -f wav "$tmp"'
# Steady noise for the noise suppressor.
make noise.wav 'ff -f lavfi -i "anoisesrc=color=white:amplitude=0.3:sample_rate=48000:seed=7:duration=4" -ac 2 -c:a pcm_f32le -f wav "$tmp"'
# The codec's delay, each stream on the file's own timeline, damaged files,
# with FFmpeg's own decode of each.
sound_timeline_fixtures
