#!/usr/bin/env bash
# Generates the media probe's fixtures into $1/probe: small media files with
# known sizes, rates and durations, files whose names mislead about their
# content, and things that are not media at all.
# Existing files are kept; each file is written under a temporary name first,
# so an interrupted run never leaves a half-written fixture behind.
set -euo pipefail
source "$MORVANE_FIXTURE_LIB"
enter_fixture_dir "$1/probe"

# H.264 at 25 fps with AAC audio; the container lasts exactly 2 s.
make av.mp4 'ff -f lavfi -i "testsrc=s=160x90:r=25:d=2" -f lavfi -i "sine=frequency=440:sample_rate=22050:duration=2" \
  -c:v libx264 -preset ultrafast -crf 40 -c:a aac -b:a 32k -f mp4 "$tmp"'
# MPEG-4 part 2 at 15 fps, no audio, 2 s.
make video_only.mkv 'ff -f lavfi -i "testsrc=s=96x64:r=15:d=2" -c:v mpeg4 -f matroska "$tmp"'
# 299 frames at 30000/1001 under a 10 s sound track: the container lasts
# exactly 10 s, which is 299.7 frames.
make ntsc_10s.mov 'ff -f lavfi -i "testsrc=s=64x48:r=30000/1001:d=9.97" \
  -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=10" \
  -c:v libx264 -preset ultrafast -crf 40 -c:a pcm_u8 -f mov "$tmp"'
# 12349 samples at 10000 Hz: 1234.9 ms.
make tone.wav 'ff -f lavfi -i "sine=frequency=440:sample_rate=10000:duration=1.2349" -c:a pcm_s16le -f wav "$tmp"'
make tone.mp3 'ff -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=1.5" -c:a libmp3lame -b:a 64k -f mp3 "$tmp"'
# The same tone with a PNG sleeve as cover art.
make cover.mp3 'ff -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=1.5" -f lavfi -i "testsrc=s=64x48:d=1" \
  -map 0:a -map 1:v -frames:v 1 -c:a libmp3lame -b:a 64k -c:v png -disposition:v:0 attached_pic \
  -id3v2_version 3 -f mp3 "$tmp"'
# Stills.
make still.png 'ff -f lavfi -i "testsrc=s=64x48:d=1" -frames:v 1 -c:v png -f image2 "$tmp"'
make photo.JPG 'ff -f lavfi -i "testsrc=s=80x60:d=1" -frames:v 1 -c:v mjpeg -f image2 "$tmp"'
# An MJPEG elementary stream: its demuxer reports no average frame rate.
make elementary.mjpeg 'ff -f lavfi -i "testsrc=s=64x48:r=10:d=1" -c:v mjpeg -f mjpeg "$tmp"'
# Names that mislead: a PNG named like a movie, a movie named like a PNG,
# a WAV named like a PNG.
make png_named.mov 'cp still.png "$tmp"'
make video_named.png 'cp av.mp4 "$tmp"'
make sound_named.png 'cp tone.wav "$tmp"'
# A video stream of a codec FFmpeg cannot name: an MJPEG AVI whose codec tag
# is rewritten to an unknown one.
make undecodable.avi 'ff -f lavfi -i "testsrc=s=32x24:d=1" -frames:v 1 -c:v mjpeg -f avi "$tmp.src"; \
  LC_ALL=C sed "s/MJPG/QQQQ/g" "$tmp.src" >"$tmp"; rm -f "$tmp.src"'
make undecodable.png 'cp undecodable.avi "$tmp"'
# Text where a picture is expected (FFmpeg picks its image demuxer by the
# name, which finds no picture size).
make text.png 'echo "this is not a picture" >"$tmp"'
make text.bmp 'echo "this is not a picture" >"$tmp"'
make notes.txt 'echo "this is not media" >"$tmp"'
# Only a subtitle stream.
make subtitles.srt 'printf "1\n00:00:00,000 --> 00:00:01,000\nhello\n" >"$tmp"'
# A playlist that names a real video beside it.
make playlist.ffconcat 'printf "ffconcat version 1.0\nfile av.mp4\n" >"$tmp"'
# Not regular files.
mkdir -p folder.mp4
[ -p pipe.mp4 ] || mkfifo pipe.mp4
