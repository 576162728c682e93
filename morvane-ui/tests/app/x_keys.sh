# Sourced by the whole-program tests that type into the program through the
# X server's own keyboard (xdotool), after program_test_start.sh. The
# program runs a script whose `wait-file $out/STEP` steps hold it while the
# test types; $log is its output and $pid its process.

# The program's window, given the keyboard; prints its id.
focus_window() {
  local wid=""
  for _ in $(seq 600); do
    wid=$({ xdotool search --onlyvisible --name '^Morvane$' 2>/dev/null || true; } | head -n1)
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended before its window showed"
    sleep 0.1
  done
  [ -n "$wid" ] || fail "no window"
  xdotool windowfocus --sync "$wid"
  echo "$wid"
}

# at STEP: waits until the script waits for the file $out/STEP, that is,
# until every step before it is done; `done_with STEP` lets it go on.
at() {
  while ! grep -qF -- "wait-file $out/$1" "$log"; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended before the step $1"
    sleep 0.1
  done
}
done_with() { touch "$out/$1"; }
