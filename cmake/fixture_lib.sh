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
