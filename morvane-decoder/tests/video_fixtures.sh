#!/usr/bin/env bash
# Generates the video and still-image fixtures of the decoder tests into
# $1/decoder. Most videos encode their frame number in their pixels: ten
# 16-pixel-wide columns, column b bright when bit b of the frame number is set,
# so a test proves which frame it got by reading the picture back.
# Existing files are kept; each file is written under a temporary name first,
# so an interrupted run never leaves a half-written fixture behind.
set -euo pipefail
source "$MORVANE_FIXTURE_LIB"
enter_fixture_dir "$1/decoder"

numbered() { # numbered <size> <rate> <seconds> <pix_fmt>
  echo "nullsrc=s=$1:r=$2:d=$3,format=$4,geq=lum='if(mod(floor(N/pow(2,floor(X/16))),2),220,30)':cb=128:cr=128"
}

x264() { # x264 <gop> <bframes> <rate> <seconds> [extra...]
  local gop=$1 bf=$2 rate=$3 secs=$4
  shift 4
  ff -f lavfi -i "$(numbered 160x48 "$rate" "$secs" yuv420p)" -c:v libx264 -preset veryfast -crf 10 \
    -g "$gop" -keyint_min "$gop" -sc_threshold 0 -bf "$bf" "$@" -f mp4 "$tmp"
}

make numbered_gop30.mp4 'x264 30 3 25 8'
make numbered_intra.mp4 'x264 1 0 25 8'
make numbered_onekey.mp4 'x264 1000 3 25 8'
make numbered_5fps_20s.mp4 'x264 5 2 5 20'
make numbered_5fps_60s.mp4 'x264 5 2 5 60'
# MPEG-TS copy: its timestamps start well above zero.
make numbered_gop30.ts 'ff -i numbered_gop30.mp4 -c copy -f mpegts "$tmp"'
# MPEG-2 program streams, GOP 15 with two B-frames, 200 frames: most
# keyframe packets carry no timestamp of their own and no byte position, and
# the last frame has no timestamp at all.
mpeg2_ps() { # mpeg2_ps <rate>
  ff -f lavfi -i "$(numbered 160x48 "$1" 9 yuv420p)" -frames:v 200 -c:v mpeg2video -q:v 2 -g 15 -bf 2 \
    -f mpeg "$tmp"
}
make numbered_gop15.mpg 'mpeg2_ps 25'
make numbered_gop15_2997.mpg 'mpeg2_ps 30000/1001'
# A program stream whose pictures are big enough (noise beside the number
# columns) to start a packet each, so that each carries its own timestamp,
# 360 frames; and copies in which some pictures carry none, as in recorder
# and disc material. By decoding order: the four pictures after the keyframe
# of frame 105 (a seek to it lands in the packet before) and the keyframe of
# frame 180 with the three after it; or the first keyframe and the picture
# after it.
noisy_numbered() { # noisy_numbered <rate> <seconds>
  echo "nullsrc=s=208x48:r=$1:d=$2,format=yuv420p,geq=lum='if(lt(X,160),if(mod(floor(N/pow(2,floor(X/16))),2),220,30),random(1)*255)':cb=128:cr=128"
}
strip_pts() { # strip_pts <input> <expression of the packet number N>
  ff -i "$1" -c copy -bsf:v "setts=pts='if($2,NOPTS,PTS)'" -f mpeg "$tmp"
}
make numbered_ps_360.mpg 'ff -f lavfi -i "$(noisy_numbered 25 15)" -frames:v 360 -c:v mpeg2video -q:v 4 -g 15 -bf 2 -f mpeg "$tmp"'
make numbered_ps_untimed.mpg 'strip_pts numbered_ps_360.mpg "between(N,104,107)+between(N,178,181)"'
make numbered_ps_untimed_start.mpg 'strip_pts numbered_ps_360.mpg "between(N,0,1)"'
# Program streams as the system's ffmpeg writes them from a 320x240 30 fps
# test picture with the number columns across its middle, 360 frames: most
# pictures are too small to start a packet each and carry no timestamp, and
# a keyframe whose sequence and GOP headers end one packet while its picture
# starts the next is given that packet's timestamp, which belongs to the
# picture after it in decoding order. With two B-pictures that is the first
# B-picture, shown two frames before the keyframe (the demuxer then reports
# that time twice); without B-pictures it is the P-picture shown one frame
# after it. The quantiser of each is one that puts a keyframe's headers at
# the end of a packet. The encoder codes one slice per thread and picks its
# threads from the processors, which moves where packets end; it is held to
# one, so the files are alike on every machine.
banded_numbered() { # banded_numbered <size> <rate> <seconds>
  echo "yuvtestsrc=s=$1:r=$2:d=$3,geq=lum='if(between(Y,104,135)*lt(X,160),if(mod(floor(N/pow(2,floor(X/16))),2),220,30),lum(X,Y))':cb='cb(X,Y)':cr='cr(X,Y)'"
}
banded_ps() { # banded_ps <quantiser> <b-pictures>
  ff -f lavfi -i "$(banded_numbered 320x240 30 13)" -frames:v 360 -c:v mpeg2video -q:v "$1" -g 15 -bf "$2" \
    -threads 1 -f mpeg "$tmp"
}
make numbered_ps_repeated.mpg 'banded_ps 15 2'
make numbered_ps_late.mpg 'banded_ps 20 0'
# Program streams made the way cameras, converters and disc authoring write
# them, from the same picture, 12 s: MPEG-2 with GOPs of 15 and two
# B-pictures at a fine fixed quantiser with extra I-pictures where scenes cut
# (placed at fixed frames here, as an encoder's scene detection would place
# them); the same at 2 Mb/s without them; the first with MP2 sound
# interleaved, and as a VOB; MPEG-1 with GOPs of 18, two B-pictures and the
# same cuts. One encoder thread, so that the pictures are cut into the same
# slices on any machine.
scene_cut_i='-force_key_frames expr:eq(mod(n,23),11)+eq(mod(n,41),29)'
camera_ps() { # camera_ps <codec options...> -- <muxer options...>
  local codec=()
  while [ "$1" != -- ]; do codec+=("$1"); shift; done
  shift
  ff -f lavfi -i "$(banded_numbered 320x240 30 13)" -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=13" \
    -frames:v 360 -threads 1 "${codec[@]}" "$@" "$tmp"
}
make numbered_ps_cuts.mpg 'camera_ps -c:v mpeg2video -q:v 2 -g 15 -bf 2 $scene_cut_i -- -an -f mpeg'
make numbered_ps_2mbit.mpg 'camera_ps -c:v mpeg2video -b:v 2M -g 15 -bf 2 -sc_threshold 1000000000 -- -an -f mpeg'
make numbered_ps_sound.mpg 'camera_ps -c:v mpeg2video -q:v 2 -g 15 -bf 2 $scene_cut_i -- -c:a mp2 -b:a 192k -shortest -f mpeg'
make numbered_ps_cuts.vob 'camera_ps -c:v mpeg2video -q:v 2 -g 15 -bf 2 $scene_cut_i -- -c:a mp2 -b:a 192k -shortest -f vob'
make numbered_ps_mpeg1.mpg 'camera_ps -c:v mpeg1video -q:v 2 -g 18 -bf 2 $scene_cut_i -- -an -f mpeg'
# Matroska copy whose clock starts at 10 s.
make numbered_offset.mkv 'ff -i numbered_gop30.mp4 -c copy -output_ts_offset 10 -f matroska "$tmp"'
# 4:2:2 H.264: decoded frames must be brought to 4:2:0.
make numbered_422.mp4 'ff -f lavfi -i "$(numbered 160x48 25 2 yuv422p)" -c:v libx264 -preset veryfast -crf 10 -g 10 -f mp4 "$tmp"'
# Odd sizes in 4:2:0 (FFV1 accepts them, H.264 does not).
make odd_width.mkv 'ff -f lavfi -i "$(numbered 161x48 25 2 yuv420p)" -c:v ffv1 -f matroska "$tmp"'
make odd_height.mkv 'ff -f lavfi -i "$(numbered 160x49 25 2 yuv420p)" -c:v ffv1 -f matroska "$tmp"'
# Stills: a large PNG and a small JPEG (full-range 4:2:0 when decoded).
make still_4000x3000.png 'ff -f lavfi -i "color=c=0x3366cc:s=4000x3000:d=1" -frames:v 1 -f image2 -c:v png "$tmp"'
make still.jpg 'ff -f lavfi -i "$(numbered 320x240 1 1 yuv420p)" -frames:v 1 -f image2 -c:v mjpeg "$tmp"'
# An animated WebP (lossless, ten pictures), which FFmpeg cannot decode, and
# the first of its pictures as RGBA.
make anim.webp 'ff -f lavfi -i "testsrc2=s=160x120:r=10:d=1" -pix_fmt rgba -c:v libwebp_anim -lossless 1 -loop 0 -f webp "$tmp"'
make anim.webp.rgba 'ff -f lavfi -i "testsrc2=s=160x120:r=10:d=1" -frames:v 1 -f rawvideo -pix_fmt rgba "$tmp"'
# Bad input.
make audio_only.m4a 'ff -f lavfi -i "sine=frequency=440:duration=1" -c:a aac -f mp4 "$tmp"'
[ -e empty.mp4 ] || : >empty.mp4
make text.mp4 'echo "this is not a video" >"$tmp"'
# Cut in half: the moov atom (at the end) is lost.
make truncated.mp4 'head -c $(( $(stat -c %s numbered_gop30.mp4) / 2 )) numbered_gop30.mp4 >"$tmp"'
# Cut in half after moving the moov atom to the front: opens, but the later
# packets it lists are missing.
make faststart.mp4 'ff -i numbered_gop30.mp4 -c copy -movflags +faststart -f mp4 "$tmp"'
make truncated_faststart.mp4 'head -c $(( $(stat -c %s faststart.mp4) / 2 )) faststart.mp4 >"$tmp"'
# Colour standards: one small, still picture of saturated colours (SMPTE bars)
# in each tag a user's files carry, and as RGB. Still, so that any frame of
# one equals any frame FFmpeg reads of it.
bars() { # bars <filters> <codec and tags...>
  local filters=$1
  shift
  ff -f lavfi -i "smptebars=s=320x240:r=10:d=1" -vf "$filters" "$@" "$tmp"
}
tags709='-colorspace bt709 -color_primaries bt709 -color_trc bt709'
make colour_untagged.mp4 'bars format=yuv420p -c:v libx264 -preset veryfast -qp 0 -f mp4'
make colour_bt709.mp4 'bars scale=out_color_matrix=bt709:out_range=tv,format=yuv420p $tags709 -c:v libx264 -preset veryfast -qp 0 -f mp4'
make colour_bt709_full.mp4 'bars scale=out_color_matrix=bt709:out_range=pc,format=yuv420p $tags709 -color_range pc -c:v libx264 -preset veryfast -qp 0 -f mp4'
make colour_bt709_444.mp4 'bars scale=out_color_matrix=bt709:out_range=tv,format=yuv444p $tags709 -c:v libx264 -preset veryfast -qp 0 -f mp4'
make colour_bt2020_10bit.mp4 'bars scale=out_color_matrix=bt2020:out_range=tv,format=yuv420p10le -colorspace bt2020nc -color_primaries bt2020 -color_trc smpte2084 -c:v libx265 -x265-params lossless=1:log-level=error -f mp4'
make colour_gbrp.mkv 'bars format=gbrp -c:v ffv1 -f matroska'
# Full-range grey ramps from 0 to 255 (lossless): 10-bit 4:2:0, and 4:4:4
# with an odd size, turned a quarter, and with pixels 4:3 wide; with
# FFmpeg's own reading of each as full-range 4:2:0 at the size as seen.
ramp() { # ramp <size> <pix_fmt> [output options...]
  local size=$1 format=$2
  shift 2
  ff -f lavfi -i "nullsrc=s=$size:r=10:d=1,format=yuvj444p,geq=lum=X*255/W:cb=128:cr=128" \
    -vf "scale=out_range=pc,format=$format" -color_range pc -c:v libx264 -qp 0 "$@" -f mp4 "$tmp"
}
make full_ramp_10bit.mp4 'ramp 320x180 yuv420p10le'
make full_ramp_444_odd.mp4 'ramp 319x179 yuv444p'
make full_ramp_444.mp4 'ramp 320x180 yuv444p'
make full_ramp_444_turn90.mp4 'ff -i full_ramp_444.mp4 -c copy -metadata:s:v:0 rotate=90 -f mp4 "$tmp"'
make full_ramp_444_sar.mp4 'ramp 240x180 yuv444p -aspect 16:9'
for f in full_ramp_10bit.mp4 full_ramp_444_odd.mp4 full_ramp_444_turn90.mp4 full_ramp_444_sar.mp4; do
  make "$f.yuv" "ff -i $f -frames:v 1 -vf 'scale=trunc(iw*sar):ih:in_range=pc:out_range=pc,format=yuvj420p' \
    -f rawvideo \"\$tmp\""
done
# Files whose timestamps are not a plain count from zero, as phones, cameras,
# recorders and stream-copy cuts leave them, and damaged ones. Numbered
# pictures at 25 fps, GOP 25 with two B-frames, beside a sine tone where the
# file has sound.
timed() { # timed <rate> <seconds> [first frame number]
  echo "nullsrc=s=160x48:r=$1:d=$2,format=yuv420p,geq=lum='if(mod(floor((N+${3:-0})/pow(2,floor(X/16))),2),220,30)':cb=128:cr=128"
}
timed_x264() { # timed_x264 <gop> <lavfi graph> [extra...]
  local gop=$1 graph=$2
  shift 2
  ff -f lavfi -i "$graph" -c:v libx264 -preset veryfast -crf 10 -g "$gop" -keyint_min "$gop" -sc_threshold 0 -bf 2 \
    "$@"
}
with_sound() { # with_sound <picture seconds> <sound seconds> <lavfi graph> [extra...]
  local picture=$1 sound=$2 graph=$3
  shift 3
  ff -f lavfi -i "$graph" -f lavfi -i "sine=frequency=440:duration=$sound" -t "$picture" -c:v libx264 \
    -preset veryfast -crf 10 -g 25 -keyint_min 25 -sc_threshold 0 -bf 2 -c:a aac "$@"
}
# A change of rate within the file: 2.5 s at 30 fps, then 2.5 s at 24 fps
# numbered on from 75, joined without re-encoding (the pieces share their
# time base, as the joining asks).
make timing_30.mp4 'timed_x264 30 "$(timed 30 2.5)" -video_track_timescale 90000 -f mp4 "$tmp"'
make timing_24.mp4 'timed_x264 24 "$(timed 24 2.5 75)" -video_track_timescale 90000 -f mp4 "$tmp"'
make timing_vfr.mp4 'printf "file %s\nfile %s\n" "$PWD/timing_30.mp4" "$PWD/timing_24.mp4" >"$tmp.txt" &&
  ff -f concat -safe 0 -i "$tmp.txt" -c copy -f mp4 "$tmp" && rm -f "$tmp.txt"'
# 5 s whose timestamps start at 10 s.
make timing_offset10.mkv 'timed_x264 25 "$(timed 25 5)" -output_ts_offset 10 -f matroska "$tmp"'
# The source of the cuts below: 6 s of picture and sound.
make timing_source.mp4 'with_sound 6 6 "$(timed 25 6)" -f mp4 "$tmp"'
# Written live, as browsers' and cameras' recorders write: no Duration, no
# Cues.
make timing_live.webm 'ff -f lavfi -i "$(timed 25 5)" -c:v libvpx -crf 10 -b:v 1M -g 25 -live 1 \
  -cluster_time_limit 1000 -f webm "$tmp"'
make timing_live.mkv 'with_sound 5 5 "$(timed 25 5)" -live 1 -f matroska "$tmp"'
# The picture 0.5 s after the sound.
make timing_late_picture.mp4 'ff -f lavfi -i sine=frequency=440:duration=6 -itsoffset 0.5 -i timing_source.mp4 \
  -map 1:v -map 0:a -c:v copy -c:a aac -f mp4 "$tmp"'
# A stream-copy cut from 1.4 s, starting on pictures that need the keyframe
# before them.
make timing_cut.mp4 'ff -i timing_source.mp4 -ss 1.4 -c copy -copyinkf -f mp4 "$tmp"'
# The sound 2 s longer than the picture.
make timing_long_sound.mp4 'with_sound 5 5 "$(timed 25 3)" -map 0:v -map 1:a -f mp4 "$tmp"'
# Damaged files, big enough (noise beside the number columns) that a cut or
# 64 KiB of garbage takes a part of them: 6 s with sound, cut to 70 % with
# its index first (readable up to the cut) and with its index at the end
# (unreadable), and with the garbage written into its middle.
noisy_timed() {
  echo "nullsrc=s=320x96:r=25:d=6,format=yuv420p,geq=lum='if(lt(X,160),if(mod(floor(N/pow(2,floor(X/16))),2),220,30),random(1)*255)':cb=128:cr=128"
}
make timing_noisy.mp4 'with_sound 6 6 "$(noisy_timed)" -movflags +faststart -f mp4 "$tmp"'
make timing_noisy_index_end.mp4 'ff -i timing_noisy.mp4 -c copy -f mp4 "$tmp"'
cut_short() { # cut_short <input>: its first 70 %
  head -c $(($(stat -c %s "$1") * 7 / 10)) "$1" >"$tmp"
}
make timing_cut_short.mp4 'cut_short timing_noisy.mp4'
make timing_cut_short_index_end.mp4 'cut_short timing_noisy_index_end.mp4'
make timing_garbage.mp4 'cp timing_noisy.mp4 "$tmp" && printf "%.0snot a picture..." $(seq 4096) |
  dd of="$tmp" bs=1 seek=$(($(stat -c %s timing_noisy.mp4) / 2)) conv=notrunc status=none'
# Garbage over the keyframe at 3 s past its first 32 bytes (its slice
# header), wherever the encoder put it: the codec decodes next to nothing of
# it and conceals the rest.
keyframe_damaged() { # keyframe_damaged <input>
  local size pos
  read -r size pos < <(ffprobe -v error -select_streams v:0 -show_entries packet=pts_time,size,pos,flags \
    -of csv=p=0 "$1" | awk -F, '$4 ~ /K/ && $1 >= 3 {print $2, $3; exit}')
  cp "$1" "$tmp"
  printf "%.0snot a picture..." $(seq $((size / 16))) | head -c $((size - 32)) |
    dd of="$tmp" bs=1 seek=$((pos + 32)) conv=notrunc status=none
}
make timing_keyframe_damage.mp4 'keyframe_damaged timing_noisy.mp4'
# A picture that stops for 2 s (as screen recorders leave it), one keyframe,
# three B-frames: the frame shown in the gap lies far before the instant.
make timing_gap_source.mkv 'ff -f lavfi -i "$(timed 25 4)" -c:v libx264 -preset veryfast -crf 10 -g 250 -bf 3 \
  -f matroska "$tmp"'
make timing_gap.mkv 'ff -i timing_gap_source.mkv -c copy \
  -bsf:v "setts=pts='"'"'if(gte(PTS,2000),PTS+2000,PTS)'"'"':dts='"'"'if(gte(DTS,1960),DTS+2000,DTS)'"'"'" \
  -f matroska "$tmp"'
