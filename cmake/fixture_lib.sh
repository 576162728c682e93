# Helpers shared by the media fixture scripts, which source this file.
# Fixtures are generated once per build tree and kept; each file is written
# under a temporary name first, so an interrupted run never leaves a
# half-written fixture behind.

# enter_fixture_dir <dir>: creates the directory and makes it the current one.
enter_fixture_dir() {
  mkdir -p "$1"
  cd "$1"
}

# ffmpeg that never asks, never prints progress and overwrites its output.
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

# h264 <lavfi graph> <gop>: a silent H.264 video of the graph into "$tmp",
# keyframes exactly every <gop> frames and no B-frames, so which frame a
# decoder lands on is known.
h264() {
  ff -f lavfi -i "$1" -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g "$2" -keyint_min "$2" \
    -sc_threshold 0 -bf 0 -f mp4 "$tmp"
}

# make <name> <command>: runs the command (a string, evaluated with "$tmp"
# naming the temporary output file) unless <name> already exists.
make() {
  local name=$1
  [ -s "$name" ] && return 0
  tmp="tmp.$$.${name}"
  eval "$2"
  mv -f "$tmp" "$name"
}

# sound_timeline_fixtures: files whose sound lies where only a careful reading
# puts it (the codec's delay and padding, each stream on the file's own
# timeline) and damaged ones, with FFmpeg's own decode of each as it comes
# (`.f32`), or put on the file's timeline (`.placed.f32`: from the file's
# first timestamp, gaps of more than 5 ms filled with silence), and that
# placed decode downmixed to mono at the file's rate (`.mono.f32`).
sound_timeline_fixtures() {
  sig='aevalsrc=exprs=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*(200+150*t)*t):s=48000'
  pic='color=c=gray:s=32x32:r=25'
  # Opus's pre-skip, in WebM with a picture; AAC's priming in MP4.
  make delay_opus.webm 'ff -f lavfi -i "$pic:d=4" -f lavfi -i "$sig:d=4" -c:v libvpx -b:v 100k -c:a libopus -b:a 96k -f webm "$tmp"'
  make delay_aac.m4a 'ff -f lavfi -i "$sig:d=4" -c:a aac -aac_pns 0 -b:a 128k -f mp4 "$tmp"'
  # Sound 0.5 s after the picture, 2 s longer than it, timestamps from 10 s.
  make late_sound.mp4 'ff -f lavfi -i "$pic:d=4" -itsoffset 0.5 -f lavfi -i "$sig:d=3" -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -aac_pns 0 -f mp4 "$tmp"'
  make long_sound.mkv 'ff -f lavfi -i "$pic:d=3" -f lavfi -i "$sig:d=5" -c:v ffv1 -c:a flac -f matroska "$tmp"'
  make offset10.mkv 'ff -f lavfi -i "$pic:d=5" -f lavfi -i "$sig:d=5" -c:v ffv1 -c:a aac -aac_pns 0 -output_ts_offset 10 -f matroska "$tmp"'
  make faststart.mp4 'ff -f lavfi -i "$pic:d=6" -f lavfi -i "$sig:d=6" -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -aac_pns 0 -b:a 128k -movflags +faststart -f mp4 "$tmp"'
  # Its index first, then cut short, and with 16 KiB of noise in its middle.
  make cut_short.mp4 'head -c $(( $(stat -c %s faststart.mp4) * 7 / 10 )) faststart.mp4 >"$tmp"'
  make noise.bin 'ff -f lavfi -i "anoisesrc=seed=7:r=8192:d=1" -f s16le "$tmp"'
  make garbage.mp4 'cp faststart.mp4 "$tmp"; dd if=noise.bin of="$tmp" bs=1 seek=$(( $(stat -c %s faststart.mp4) / 2 )) conv=notrunc status=none'
  for f in delay_opus.webm delay_aac.m4a; do
    make "$f.f32" "ff -i $f -map 0:a -f f32le -ac 2 -ar 48000 \"\$tmp\""
  done
  for f in delay_opus.webm late_sound.mp4 long_sound.mkv offset10.mkv faststart.mp4 cut_short.mp4 garbage.mp4; do
    make "$f.placed.f32" "ff -loglevel fatal -i $f -map 0:a -af aresample=async=1:min_hard_comp=0.005:first_pts=0 -f f32le -ac 2 -ar 48000 \"\$tmp\""
    make "$f.mono.f32" "ff -loglevel fatal -i $f -map 0:a -af aresample=async=1:min_hard_comp=0.005:first_pts=0 -f f32le -ac 1 \"\$tmp\""
  done
}
