#!/usr/bin/env bash
# Generates the files whose pictures are seen otherwise than stored into
# $1/geometry, each beside FFmpeg's own reading of it (the command line's
# autorotated, sample-aspect-applied output) as raw frames: <file>.yuv holds
# every frame as 8-bit 4:2:0 at the size as seen, a still's <file>.rgba its
# picture as RGBA. The videos are coded losslessly, so what a decoder reads
# from them does not depend on the encoder or the machine.
# Existing files are kept; each file is written under a temporary name first.
set -euo pipefail
source "$MORVANE_FIXTURE_LIB"
enter_fixture_dir "$1/geometry"

# Ten frames at 10 fps of a picture that differs in every corner and moves.
picture() { # picture <size>
  echo "testsrc2=s=$1:r=10:d=1"
}
lossless_h264() { # lossless_h264 <size> <pix_fmt> [filters]
  ff -f lavfi -i "$(picture "$1")" ${3:+-vf "$3"} -c:v libx264 -preset ultrafast -qp 0 -pix_fmt "$2" -g 5 -bf 0 \
    -f mp4 "$tmp"
}
reading() { # reading <input> [ffmpeg options before -i] [filters]: FFmpeg's 4:2:0 reading as raw frames
  local input=$1 before=${2:-} filters=${3:-}
  # shellcheck disable=SC2086
  ff $before -i "$input" ${filters:+-vf "$filters"} -f rawvideo -pix_fmt yuv420p "$tmp"
}

# A display matrix written over the video track's (the first tkhd box's),
# nine 32-bit big-endian numbers as hexadecimal words: a b u c d v x y w.
with_matrix() { # with_matrix <input> <words...>
  local input=$1
  shift
  cp "$input" "$tmp"
  local at
  at=$(grep -obUa tkhd "$tmp" | head -n 1 | cut -d: -f1)
  # The matrix lies 40 bytes after the box's type in a version-0 tkhd.
  local bytes=""
  for word in "$@"; do
    bytes+=$(printf '\\x%s\\x%s\\x%s\\x%s' "${word:0:2}" "${word:2:2}" "${word:4:2}" "${word:6:2}")
  done
  printf "$bytes" | dd of="$tmp" bs=1 seek=$((at + 44)) conv=notrunc status=none
}

make upright.mp4 'lossless_h264 320x180 yuv420p'
# Turns as phones write them: FFmpeg's rotate tag on a stream copy.
make turn90.mp4 'ff -i upright.mp4 -c copy -metadata:s:v:0 rotate=90 -f mp4 "$tmp"'
make turn270.mp4 'ff -i upright.mp4 -c copy -metadata:s:v:0 rotate=270 -f mp4 "$tmp"'
make turn180.mp4 'ff -i upright.mp4 -c copy -metadata:s:v:0 rotate=180 -f mp4 "$tmp"'
# Mirrors: FFmpeg's horizontal flip of the upright matrix, and of the matrix
# of a quarter turn counter-clockwise (its first column negated).
make mirror.mp4 'with_matrix upright.mp4 ffff0000 00000000 00000000 00000000 00010000 00000000 00000000 00000000 40000000'
make turn90_mirror.mp4 'with_matrix upright.mp4 00000000 ffff0000 00000000 ffff0000 00000000 00000000 00000000 00000000 40000000'
# PAL pixels: 4:3 and 16:9 pictures stored 720 wide.
make pal_4x3.mp4 'lossless_h264 720x576 yuv420p setsar=16/15'
make pal_16x9.mp4 'lossless_h264 720x576 yuv420p setsar=64/45'
# Odd sides kept through a 4:2:0 encoder (VP9) and with 4:4:4 H.264.
# A broken header: pixels ninety times wider than tall (the container's
# aspect written over a stream copy), which no picture has.
make absurd_sar.mp4 'ff -i upright.mp4 -c copy -aspect 160:1 -f mp4 "$tmp"'
make odd_vp9.webm 'ff -f lavfi -i "$(picture 320x180)" -vf format=rgb24,crop=319:179:0:0 -c:v libvpx-vp9 -lossless 1 -pix_fmt yuv420p -f webm "$tmp"'
make odd_444.mp4 'lossless_h264 320x180 yuv444p format=rgb24,crop=319:179:0:0'
make odd_444_turn90.mp4 'ff -i odd_444.mp4 -c copy -metadata:s:v:0 rotate=90 -f mp4 "$tmp"'

make upright.mp4.yuv 'reading upright.mp4'
make turn90.mp4.yuv 'reading turn90.mp4'
make turn270.mp4.yuv 'reading turn270.mp4'
make turn180.mp4.yuv 'reading turn180.mp4'
# FFmpeg 5.1's command line turns a mirrored matrix but does not mirror it;
# the reading is the matrix's own meaning, spelled as filters.
make mirror.mp4.yuv 'reading mirror.mp4 -noautorotate hflip'
make turn90_mirror.mp4.yuv 'reading turn90_mirror.mp4 -noautorotate transpose=cclock,hflip'
make pal_4x3.mp4.yuv 'reading pal_4x3.mp4 "" "scale=iw*sar:ih:flags=area,setsar=1"'
make pal_16x9.mp4.yuv 'reading pal_16x9.mp4 "" "scale=iw*sar:ih:flags=area,setsar=1"'
make odd_vp9.webm.yuv 'reading odd_vp9.webm'
make absurd_sar.mp4.yuv 'reading absurd_sar.mp4'
make odd_444.mp4.yuv 'reading odd_444.mp4 "" scale=flags=area,format=yuv420p'
make odd_444_turn90.mp4.yuv 'reading odd_444_turn90.mp4 "" scale=flags=area,format=yuv420p'

# An AVCHD-like recording: 1080i50 H.264 (interlaced coding, top field first,
# one keyframe) in MPEG-TS with AC-3 sound; its reading is the first frame.
make interlaced.mts 'ff -f lavfi -i testsrc2=s=1920x1080:r=50:d=1 -f lavfi -i sine=f=440:r=48000:d=1 -vf tinterlace=interleave_top,fieldorder=tff -c:v libx264 -preset ultrafast -flags +ildct+ilme -x264opts tff=1 -c:a ac3 -f mpegts "$tmp"'
make interlaced.mts.yuv 'ff -i interlaced.mts -frames:v 1 -f rawvideo -pix_fmt yuv420p "$tmp"'

# Stills with an EXIF orientation: an APP1 segment holding one IFD entry
# (Orientation, SHORT) put after the JPEG's start marker. 6: turned
# clockwise to be seen, as FFmpeg's command line turns it; 5: stored
# transposed, which the command line of FFmpeg 5.1 turns without mirroring,
# so its reading spells the transpose as a filter.
make still.jpg 'ff -f lavfi -i testsrc2=s=320x180 -frames:v 1 -q:v 2 -f mjpeg "$tmp"'
exif_still() { # exif_still <orientation>
  {
    head -c 2 still.jpg
    printf '\xff\xe1\x00\x22Exif\x00\x00II*\x00\x08\x00\x00\x00\x01\x00\x12\x01\x03\x00\x01\x00\x00\x00'
    printf "\\x0$1"
    printf '\x00\x00\x00\x00\x00\x00\x00'
    tail -c +3 still.jpg
  } >"$tmp"
}
for tag in 1 2 3 4 5 6 7 8; do make "exif$tag.jpg" "exif_still $tag"; done
make exif6.jpg.rgba 'ff -i exif6.jpg -f rawvideo -pix_fmt rgba "$tmp"'
make exif5.jpg.rgba 'ff -noautorotate -i exif5.jpg -vf transpose=cclock_flip -f rawvideo -pix_fmt rgba "$tmp"'
