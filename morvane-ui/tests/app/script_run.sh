# Sourced by the whole-program tests that drive the program with a script:
# $program, $out and fail come from program_test_start.sh.

# run NAME [ARGS...]: runs the program on the script read from standard
# input, to its end; its output goes to $out/NAME.log ($log).
run() {
  local name=$1
  shift
  cat >"$out/$name.script"
  log=$out/$name.log
  (cd "$out" && timeout 240 "$program" --size 1600x1000 "$@" --script "$out/$name.script") >"$log" 2>&1 ||
    fail "$name: the program failed"
}
