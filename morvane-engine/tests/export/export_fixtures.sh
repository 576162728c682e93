#!/usr/bin/env bash
# Generates the media of the export mixer and export loop tests into
# $1/engine_export. Audio that the mixer tests compare sample by sample is
# stored as 32-bit float PCM, so what the reader returns is exactly what the
# expression wrote: constant levels for gains and clamping, and a ramp whose
# value times 262144 is the source frame index for positions. Existing files
# are kept; each file is written under a temporary name first.
set -euo pipefail
source "$MORVANE_FIXTURE_LIB"
enter_fixture_dir "$1/engine_export"

pcm() { # pcm <aevalsrc expression> <seconds>
  ff -f lavfi -i "aevalsrc=$1:s=48000:d=$2" -c:a pcm_f32le -f wav "$tmp"
}

make dc_half.wav 'pcm "0.5|0.25" 3'
make dc_loud.wav 'pcm "0.8|-0.8" 2'
make ramp.wav 'pcm "n/262144|-n/262144" 3'
make sine_1k.wav 'pcm "0.5*sin(2*PI*1000*t)|0.5*sin(2*PI*1000*t)" 2'
make noise.wav 'ff -f lavfi -i "anoisesrc=c=white:a=0.2:r=48000:d=2:seed=7" -ac 2 -c:a pcm_f32le -f wav "$tmp"'
# The ramp's sound starts 0.25 s after the container's start (a video
# stream starts at 0), so a reader asked for frame 0 lands at 12000.
make late_audio.mkv 'ff -f lavfi -i "testsrc2=s=64x36:r=30:d=2" -itsoffset 0.25 -f lavfi \
  -i "aevalsrc=n/262144|-n/262144:s=48000:d=1" -map 0:v -map 1:a -c:v libx264 -preset ultrafast \
  -c:a pcm_f32le -f matroska "$tmp"'
make not_media.wav 'echo "this is not audio" >"$tmp"'

# The end-to-end clips: small moving pictures with a steady tone each, so
# levels can be measured after AAC.
av() { # av <video source> <tone Hz>
  ff -f lavfi -i "$1" -f lavfi -i "aevalsrc=0.5*sin(2*PI*$2*t)|0.5*sin(2*PI*$2*t):s=48000:d=2" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 10 -bf 0 -c:a aac -b:a 192k -shortest -f mp4 "$tmp"
}
make tone_a.mp4 'av "testsrc=s=160x90:r=30:d=2" 440'
make tone_b.mp4 'av "smptebars=s=160x90:r=30:d=2" 660'

# Frames that show one picture unchanged: 170 x 96 is not a whole number of
# 8 x 2 blocks, so the compositor draws and converts such a picture instead of
# taking its samples; beside it a smaller clip, a full-range one and a still of
# the same size.
make plain_a.mp4 'av "testsrc2=s=170x96:r=30:d=2" 440'
make plain_b.mp4 'av "smptebars=s=170x96:r=30:d=2" 660'
make plain_small.mp4 'av "testsrc=s=96x54:r=30:d=2" 550'
make plain_full.mp4 'ff -f lavfi -i "testsrc2=s=170x96:r=30:d=2" -c:v libx264 -preset ultrafast -pix_fmt yuvj420p \
  -g 10 -bf 0 -f mp4 "$tmp"'
make plain_still.png 'ff -f lavfi -i "testsrc2=s=170x96:r=1:d=1" -frames:v 1 -c:v png -f image2 "$tmp"'
# The codec's delay, each stream on the file's own timeline, damaged files,
# with FFmpeg's own decode of each.
sound_timeline_fixtures
