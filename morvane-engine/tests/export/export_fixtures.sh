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

# Files whose timestamps are not a plain count from zero, and a damaged one,
# with pictures that encode their frame number: ten 16-pixel-wide columns,
# column b bright when bit b of the number is set. H.264, GOP of a second
# with two B-frames.
numbered() { # numbered <rate> <seconds> [first number] [size]
  echo "nullsrc=s=${4:-160x48}:r=$1:d=$2,format=yuv420p,geq=lum='if(lt(X,160),if(mod(floor((N+${3:-0})/pow(2,floor(X/16))),2),220,30),random(1)*255)':cb=128:cr=128"
}
numbered_h264() { # numbered_h264 <gop> <lavfi graph> <sound seconds or 0> [extra...]
  local gop=$1 graph=$2 sound=$3
  shift 3
  local inputs=(-f lavfi -i "$graph")
  [ "$sound" = 0 ] || inputs+=(-f lavfi -i "sine=frequency=440:duration=$sound")
  ff "${inputs[@]}" -c:v libx264 -preset veryfast -crf 10 -g "$gop" -keyint_min "$gop" -sc_threshold 0 -bf 2 \
    -c:a aac "$@"
}
# 2.5 s at 30 fps, then 2.5 s at 24 fps numbered on from 75, joined without
# re-encoding.
make numbered_30.mp4 'numbered_h264 30 "$(numbered 30 2.5)" 0 -video_track_timescale 90000 -f mp4 "$tmp"'
make numbered_24.mp4 'numbered_h264 24 "$(numbered 24 2.5 75)" 0 -video_track_timescale 90000 -f mp4 "$tmp"'
make numbered_vfr.mp4 'printf "file %s\nfile %s\n" "$PWD/numbered_30.mp4" "$PWD/numbered_24.mp4" >"$tmp.txt" &&
  ff -f concat -safe 0 -i "$tmp.txt" -c copy -f mp4 "$tmp" && rm -f "$tmp.txt"'
# 4 s with sound; its picture half a second after the sound; a stream-copy
# cut from 1.4 s starting on pictures that need the keyframe before them;
# 2 s of picture under 4 s of sound.
make numbered_av.mp4 'numbered_h264 25 "$(numbered 25 4)" 4 -shortest -f mp4 "$tmp"'
make numbered_late.mp4 'ff -f lavfi -i sine=frequency=440:duration=4 -itsoffset 0.5 -i numbered_av.mp4 \
  -map 1:v -map 0:a -c:v copy -c:a aac -f mp4 "$tmp"'
# The picture 10 ms after the sound, less than half a timeline frame, as an
# MPEG-TS recording's often is.
make numbered_lead.mp4 'ff -f lavfi -i sine=frequency=440:duration=4 -itsoffset 0.01 -i numbered_av.mp4 \
  -map 1:v -map 0:a -c:v copy -c:a aac -f mp4 "$tmp"'
make numbered_cut.mp4 'ff -i numbered_av.mp4 -ss 1.4 -c copy -copyinkf -f mp4 "$tmp"'
make numbered_long_sound.mp4 'numbered_h264 25 "$(numbered 25 2)" 4 -map 0:v -map 1:a -f mp4 "$tmp"'
# As cameras, DVDs and recorders leave them, each 6 s: 24 and 25 fps H.264
# with AC-3 in MPEG-TS (copied from MP4s with sound, which leaves the sound
# leading the picture), 30 fps MPEG-2 with MP2 in a program stream, and
# 30 fps MP4 with both streams from 0.
make numbered_av24.mp4 'numbered_h264 24 "$(numbered 24 6)" 6 -shortest -f mp4 "$tmp"'
make numbered_av25.mp4 'numbered_h264 25 "$(numbered 25 6)" 6 -shortest -f mp4 "$tmp"'
make numbered_av30.mp4 'numbered_h264 30 "$(numbered 30 6)" 6 -shortest -f mp4 "$tmp"'
make numbered_24.ts 'ff -i numbered_av24.mp4 -c:v copy -c:a ac3 -f mpegts "$tmp"'
make numbered_25.ts 'ff -i numbered_av25.mp4 -c:v copy -c:a ac3 -f mpegts "$tmp"'
make numbered_30.mpg 'ff -f lavfi -i "$(numbered 30 6)" -f lavfi -i sine=frequency=440:duration=6 \
  -c:v mpeg2video -q:v 2 -g 15 -bf 2 -c:a mp2 -shortest -f mpeg "$tmp"'
# 5 s at 24 fps whose edit list plays its media from 0 to 2 s and from 3 to
# 5 s: a second cut out of its middle without re-encoding.
make numbered_edits.mp4 'numbered_h264 24 "$(numbered 24 5)" 0 -f mp4 "$tmp.whole.mp4" &&
  python3 "$(dirname "$MORVANE_FIXTURE_LIB")/edit_list.py" "$tmp.whole.mp4" "$tmp" 0:2 3:2 && rm -f "$tmp.whole.mp4"'
# 6 s of picture big enough (noise beside the columns) that 64 KiB of
# garbage written into its middle takes a part of it.
make numbered_noisy.mp4 'numbered_h264 25 "$(numbered 25 6 0 320x96)" 0 -f mp4 "$tmp"'
make numbered_damaged.mp4 'cp numbered_noisy.mp4 "$tmp" && printf "%.0snot a picture..." $(seq 4096) |
  dd of="$tmp" bs=1 seek=$(($(stat -c %s numbered_noisy.mp4) / 2)) conv=notrunc status=none'
# The codec's delay, each stream on the file's own timeline, damaged files,
# with FFmpeg's own decode of each.
sound_timeline_fixtures
