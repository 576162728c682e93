# Sourced by the whole-program tests that press the program's buttons
# through the X server's own pointer (xdotool), after program_test_start.sh.
# The program runs a script whose `locate TARGET` steps report where each
# target is on the screen; $log is its output and $pid its process.

# The screen position the script reported for the N-th `locate TARGET`
# (the first by default). The script's own wait for the target ends the
# program first; this limit only ends a test whose program hangs.
position() {
  local target=$1 nth=${2:-1} line
  for _ in $(seq 1200); do
    line=$(awk -v start="script: locate $target " 'index($0, start) == 1' "$log" | sed -n "${nth}p")
    if [ -n "$line" ]; then
      echo "${line##* "$target" }"
      return
    fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended before locating $target"
    sleep 0.1
  done
  fail "the script never located $target"
}

# A real click on the N-th reported position of a target.
click() {
  local x y
  read -r x y <<<"$(position "$@")"
  xdotool mousemove --sync "$x" "$y"
  sleep 0.2
  xdotool click 1
}

# drag_from TARGET NTH DX: presses at the NTH reported position of TARGET
# and moves the pointer DX pixels in small steps (not past the screen's
# left edge) before releasing. A step to where the pointer already is is
# left out: `mousemove --sync` would wait for a motion that never comes.
drag_from() {
  local x y at_x last step steps=20
  read -r x y <<<"$(position "$1" "$2")"
  xdotool mousemove --sync "$x" "$y"
  sleep 0.2
  xdotool mousedown 1
  last=$x
  for step in $(seq "$steps"); do
    at_x=$((x + $3 * step / steps))
    at_x=$((at_x < 1 ? 1 : at_x))
    [ "$at_x" -ne "$last" ] || continue
    xdotool mousemove --sync "$at_x" "$y"
    last=$at_x
    sleep 0.03
  done
  sleep 0.2
  xdotool mouseup 1
}
