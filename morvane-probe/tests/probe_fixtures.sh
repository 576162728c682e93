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
# A variable-rate MP3 written through a pipe, so with no LAME header: its
# container duration is a guess from the first frame's bit rate. With the
# number of samples FFmpeg decodes from it and from the tone, whose LAME
# header has the encoder's delay and padding left out of its sound.
make vbr_piped.mp3 'ff -f lavfi -i "aevalsrc=exprs=0.5*sin(2*PI*(200+300*t)*t)*gt(sin(2*PI*0.7*t)\,0):s=44100:d=6" \
  -c:a libmp3lame -q:a 2 -f mp3 pipe:1 >"$tmp"'
for f in tone.mp3 vbr_piped.mp3; do
  make "$f.samples" "echo \$(( \$(ff -i $f -f s16le -ac 1 - | wc -c) / 2 )) >\"\$tmp\""
done
# The same tone with a PNG sleeve as cover art.
make cover.mp3 'ff -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=1.5" -f lavfi -i "testsrc=s=64x48:d=1" \
  -map 0:a -map 1:v -frames:v 1 -c:a libmp3lame -b:a 64k -c:v png -disposition:v:0 attached_pic \
  -id3v2_version 3 -f mp3 "$tmp"'
# MPEG-2 program streams at 25 fps, GOP 15 with two B-frames, 120 frames.
# Noise makes each picture big enough to start a packet of its own, with its
# own timestamp; copies leave some pictures without one, as recorder and disc
# material does. By decoding order: the first keyframe and the picture after
# it, or the last four pictures, in a file big enough that its end is not
# read from its start.
noisy() { # noisy <rate> <seconds>
  echo "nullsrc=s=96x48:r=$1:d=$2,format=yuv420p,geq=lum='random(1)*255':cb=128:cr=128"
}
strip_pts() { # strip_pts <input> <expression of the packet number N>
  ff -i "$1" -c copy -bsf:v "setts=pts='if($2,NOPTS,PTS)'" -f mpeg "$tmp"
}
make ps_timed.mpg 'ff -f lavfi -i "$(noisy 25 5)" -frames:v 120 -c:v mpeg2video -q:v 4 -g 15 -bf 2 -f mpeg "$tmp"'
make ps_untimed_start.mpg 'strip_pts ps_timed.mpg "between(N,0,1)"'
make ps_untimed_end.mpg 'strip_pts ps_timed.mpg "gte(N,116)"'
# The same end in a stream whose only keyframe is its first picture.
make ps_one_keyframe_untimed_end.mpg 'ff -f lavfi -i "$(noisy 25 5)" -frames:v 120 -c:v mpeg2video -q:v 4 -g 120 \
  -sc_threshold 1000000000 -bf 2 -f mpeg "$tmp.src.mpg"; strip_pts "$tmp.src.mpg" "gte(N,116)"; rm -f "$tmp.src.mpg"'
# Small pictures share packets, and only the first picture starting in a
# packet gets its timestamp: the last timestamp of this 200-frame stream
# belongs to a picture well before the end. The pictures are bit columns of
# the frame number, which compress well.
columns() { # columns <rate> <seconds>
  echo "nullsrc=s=160x48:r=$1:d=$2,format=yuv420p,geq=lum='if(mod(floor(N/pow(2,floor(X/16))),2),220,30)':cb=128:cr=128"
}
make ps_shared_packets.mpg 'ff -f lavfi -i "$(columns 25 8)" -frames:v 200 -c:v mpeg2video -q:v 2 -g 15 -bf 2 -f mpeg "$tmp"'
# Stills.
make still.png 'ff -f lavfi -i "testsrc=s=64x48:d=1" -frames:v 1 -c:v png -f image2 "$tmp"'
# An animated WebP, which FFmpeg cannot decode.
make anim.webp 'ff -f lavfi -i "testsrc=s=80x60:r=10:d=1" -c:v libwebp_anim -lossless 1 -loop 0 -f webp "$tmp"'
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
# Files whose timestamps are not a plain count from zero, and files cut
# short. H.264 at 25 fps (GOP 25, two B-frames) beside a sine tone.
timed_h264() { # timed_h264 <rate> <seconds> <sound seconds or 0> [extra...]
  local rate=$1 secs=$2 sound=$3
  shift 3
  local inputs=(-f lavfi -i "testsrc=s=96x64:r=$rate:d=$secs")
  [ "$sound" = 0 ] || inputs+=(-f lavfi -i "sine=frequency=440:duration=$sound")
  ff "${inputs[@]}" -c:v libx264 -preset ultrafast -crf 30 -g "$rate" -bf 2 -c:a aac "$@"
}
# 2.5 s at 30 fps then 2.5 s at 24 fps, joined without re-encoding (the
# pieces share their time base): 135 frames in 5 s.
make vfr_30.mp4 'timed_h264 30 2.5 0 -video_track_timescale 90000 -f mp4 "$tmp"'
make vfr_24.mp4 'timed_h264 24 2.5 0 -video_track_timescale 90000 -f mp4 "$tmp"'
make vfr.mp4 'printf "file %s\nfile %s\n" "$PWD/vfr_30.mp4" "$PWD/vfr_24.mp4" >"$tmp.txt" &&
  ff -f concat -safe 0 -i "$tmp.txt" -c copy -f mp4 "$tmp" && rm -f "$tmp.txt"'
# 5 s whose timestamps start at 10 s.
make offset10.mkv 'timed_h264 25 5 0 -output_ts_offset 10 -f matroska "$tmp"'
# The picture (6 s) half a second after the sound.
make av6.mp4 'timed_h264 25 6 6 -shortest -f mp4 "$tmp"'
make late_picture.mp4 'ff -f lavfi -i sine=frequency=440:duration=6 -itsoffset 0.5 -i av6.mp4 -map 1:v -map 0:a \
  -c:v copy -c:a aac -f mp4 "$tmp"'
# 3 s of picture under 5 s of sound.
make long_sound.mp4 'timed_h264 25 3 5 -f mp4 "$tmp"'
# The first 70 % of a file with its index first, and of one with its index
# at the end (nothing readable).
make av6_index_end.mp4 'ff -i av6.mp4 -c copy -f mp4 "$tmp"'
make av6_faststart.mp4 'ff -i av6.mp4 -c copy -movflags +faststart -f mp4 "$tmp"'
make cut_short.mp4 'head -c $(($(stat -c %s av6_faststart.mp4) * 7 / 10)) av6_faststart.mp4 >"$tmp"'
make cut_short_index_end.mp4 'head -c $(($(stat -c %s av6_index_end.mp4) * 7 / 10)) av6_index_end.mp4 >"$tmp"'
# Files whose container gives no length or a stale one, as recorders and
# stream-copy cutters write them: Matroska and WebM written live (no
# Duration, no Cues), as a browser's recorder writes WebM; an Ogg Opus and a
# FLAC cut from 2.5 s, which keep the uncut file's figure; a raw ADTS stream,
# whose length is guessed from its bit rate. 5 s at 25 fps, or 8 s of sound
# before the cut; with the number of samples FFmpeg decodes from each sound,
# from the file's start (where FFmpeg puts Opus in WebM a pre-skip late).
make live.webm 'ff -f lavfi -i "testsrc=s=96x64:r=25:d=5" -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=5" \
  -c:v libvpx -b:v 200k -c:a libopus -live 1 -cluster_time_limit 1000 -f webm "$tmp"'
make live.mkv 'ff -f lavfi -i "testsrc=s=96x64:r=25:d=5" -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=5" \
  -c:v libx264 -preset ultrafast -c:a aac -live 1 -f matroska "$tmp"'
make live_opus.webm 'ff -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=5" -c:a libopus -live 1 \
  -cluster_time_limit 1000 -f webm "$tmp"'
make uncut.opus 'ff -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=8" -c:a libopus -f ogg "$tmp"'
make cut.opus 'ff -ss 2.5 -i uncut.opus -c copy -f ogg "$tmp"'
make uncut.flac 'ff -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=8" -c:a flac -f flac "$tmp"'
make cut.flac 'ff -ss 2.5 -i uncut.flac -c copy -f flac "$tmp"'
make adts.aac 'ff -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=5" -c:a aac -f adts "$tmp"'
for f in live_opus.webm cut.opus cut.flac adts.aac; do
  make "$f.placed.samples" "echo \$(( \$(ff -i $f -af aresample=async=1:first_pts=0 -f s16le -ac 1 - | wc -c) / 2 )) >\"\$tmp\""
done
