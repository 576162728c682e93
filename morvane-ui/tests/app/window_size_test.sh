#!/usr/bin/env bash
# On a 1366 x 768 screen, smaller than the window's default size, the main
# window asks the window system for a size within the screen, and keeps
# asking for one: on the launch screen of a fresh home, with the editor open
# (which asks to be maximised) and after the editor is closed back to the
# launch screen (which asks for the normal size again). Xvfb runs no window
# manager, so the window's geometry is what the program asked for. The
# program's script only reports where the launch screen's and the editor's
# items are and ends once the editor opens a second time; the test presses
# and closes through the X server. Run it under
# xvfb-run with a 1366x768 screen (CTest does).
#
# Usage: window_size_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"
source "$(dirname "$0")/x_pointer.sh"
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under xvfb-run"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)

pid=""
cleanup() {
  if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT
export SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb

read -r screen_w screen_h <<<"$(xdpyinfo 2>/dev/null | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')"
[ "${screen_w:-}" = 1366 ] && [ "${screen_h:-}" = 768 ] || fail "the screen is ${screen_w:-?}x${screen_h:-?}, not 1366x768"

cat >"$out/steps.script" <<'EOF'
locate launch_screen/new_card 60000
wait AppState.close_pending == false 60000
locate timeline_panel/undo_button 60000
wait AppState.close_pending == true 60000
locate launch_screen/new_card 60000
wait AppState.close_pending == false 60000
EOF
log=$out/program.log
"$program" --script "$out/steps.script" >"$log" 2>&1 &
pid=$!

main_window() { { xdotool search --onlyvisible --name '^Morvane$' 2>/dev/null || true; } | head -n1; }

# Waits until the main window lies within the screen, as it was asked to,
# and fails with what it last was. $1 names the moment.
within_screen() {
  local geometry=""
  for _ in $(seq 200); do
    local wid
    wid=$(main_window)
    if [ -n "$wid" ]; then
      geometry=$(xwininfo -id "$wid" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
        /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }')
      read -r x y w h <<<"$geometry"
      if [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$screen_w" ] && [ $((y + h)) -le "$screen_h" ]; then
        echo "$1: ${w}x${h} at $x,$y"
        return
      fi
    fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended $1"
    sleep 0.1
  done
  fail "$1 the window (x y width height: $geometry) reaches past the ${screen_w}x${screen_h} screen"
}

position launch_screen/new_card >/dev/null
within_screen "on the launch screen"
click launch_screen/new_card
position timeline_panel/undo_button >/dev/null
within_screen "with the editor open"
python3 "$here/x_close.py" "$(main_window)" || fail "the close request could not be sent"
position launch_screen/new_card 2 >/dev/null
within_screen "after the editor closed"
# A new project again ends the script, and with it the program.
click launch_screen/new_card 2
wait "$pid" || fail "the program ended with an error"
pid=""
echo "PASSED"
