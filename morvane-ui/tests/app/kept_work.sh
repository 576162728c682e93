# Sourced by the whole-program tests of kept unsaved work, after
# program_test_start.sh: the media they import ($media), the project
# "trip" ($trip), the recovery slots' folder ($slots) and the helpers below.
export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy SPDLOG_LEVEL=info
media=$home/media
mkdir -p "$media"
ffmpeg -v error -f lavfi -i sine=frequency=440:duration=1 "$media/tone.wav"
ffmpeg -v error -f lavfi -i sine=frequency=880:duration=1 "$media/beep.wav"
trip=$home/trip.morvane
slots=$home/.local/share/Morvane/autosave

# run NAME [ARGS...]: runs the program on the script read from standard
# input, to its end; its output goes to $out/NAME.log ($log).
run() {
  local name=$1
  shift
  cat >"$out/$name.script"
  log=$out/$name.log
  (cd "$out" && timeout 180 "$program" "$@" --script "$out/$name.script") >"$log" 2>&1 ||
    fail "$name: the program failed"
}

# start_run NAME [ARGS...]: the same in the background ($pid, $log);
# finish_run waits for its end and fails unless it succeeded.
pid=""
start_run() {
  local name=$1
  shift
  cat >"$out/$name.script"
  log=$out/$name.log
  run_name=$name
  (cd "$out" && exec timeout 240 "$program" "$@" --script "$out/$name.script") >"$log" 2>&1 &
  pid=$!
}
finish_run() {
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "$run_name: the program ended with status $status"
}

# mark_when TEXT FILE: makes FILE once $log holds TEXT (a state the program
# in the background reached, for its script's `wait-file`); fails when the
# program ends first.
mark_when() {
  local text=$1 file=$2
  while ! grep -qF -- "$text" "$log"; do
    kill -0 "$pid" 2>/dev/null || { grep -qF -- "$text" "$log" && break; fail "never logged: $text"; }
    sleep 0.1
  done
  touch "$file"
}

# mark_after_ticks TEXT NTH COUNT FILE: makes FILE once $log holds COUNT
# autosave ticks swept after the NTH line holding TEXT (the worker's ticks,
# logged at debug level); fails when the program ends first.
mark_after_ticks() {
  local text=$1 nth=$2 count=$3 file=$4
  ticks() {
    awk -v text="$text" -v nth="$nth" '
      index($0, text) { seen++; next }
      seen >= nth && /autosave tick swept/ { n++ }
      END { print (seen >= nth ? n + 0 : -1) }' "$log"
  }
  while [ "$(ticks)" -lt "$count" ]; do
    kill -0 "$pid" 2>/dev/null || { [ "$(ticks)" -ge "$count" ] && break; fail "fewer than $count ticks after: $text"; }
    sleep 0.1
  done
  touch "$file"
}

# The slots whose description names "trip" and whose copy is written,
# oldest first.
trip_slots() {
  local meta
  for meta in $(grep -l "trip.morvane" "$slots"/*.morvane.meta.json 2>/dev/null); do
    [ -f "${meta%.meta.json}" ] && echo "${meta%.meta.json}"
  done | xargs -r ls -tr
}

# The questions asked in the run whose log is $log, one line each.
questions() { grep -o 'script: asked "Restore unsaved work?": .*' "$log" | sed 's/^[^:]*: [^:]*: //' || true; }
