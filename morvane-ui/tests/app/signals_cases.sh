# Sourced by the signal tests (signals*_test.sh PROGRAM OUT_DIR): SIGTERM (a
# desktop logout) and SIGINT (Ctrl+C in a terminal) close the real program
# as its own close does. Each test runs a few of the cases below, so that
# the tests run side by side and none of them grows long on a busy machine.
# Every run has a fresh home with the autosave timer off and SDL's disk
# audio driver open.
# - edit_case SIGNALS: a new project gets an unsaved edit (a sound imported
#   through the import panel), the signals are sent, and the program must
#   end within a few seconds with success, its worker finished, after
#   writing the project to an autosave slot; the next start offers that slot
#   and restoring it brings the edit back.
# - other_signal_case: SIGTERM and SIGINT back to back end the program at
#   once instead.
# - signal_at SIGNAL SCREEN MOMENT: the signal when what the start set off
#   by itself may still be under way (the recovery offer's timer, the
#   worker's first projection, the font list).
# A clean close logs no line at error level: a post its ending event loop
# refuses, a decode stopped part way are the close going as it should. Run
# under xvfb-run (CTest does).
source "$(dirname "${BASH_SOURCE[0]}")/program_test_start.sh"

# The start's fresh home holds the fixtures and each run's home.
scratch=$home
trap 'rm -rf "$scratch"' EXIT
export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=disk SPDLOG_LEVEL=debug
# SDL's disk driver says on stderr that it is in use, as "CRITICAL: ...";
# that is no line of the program's log.

# How long the program may take from the signal to its end: the shutdown
# waits at most 5 s for the worker, 1 s for the assistant.
limit_s=10

# Tails the log of a failed case and ends the test.
failed() {
  grep -v "^$" "$1" | tail -n 30
  echo "$2"
  exit 1
}

# Fails the case NAME when its log ($log) holds a line at error level.
clean_close() {
  local errors
  errors=$(error_lines "$log")
  [ -z "$errors" ] || failed "$log" "$1: the close logged errors:"$'\n'"$errors"
}

# Waits, up to a minute, until $log holds the text or the program ($pid)
# has ended.
await_line() {
  for _ in $(seq 600); do
    grep -q -- "$1" "$log" && return
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
}

# Waits for the program ($pid) to end, at most $limit_s seconds after the
# signal; its exit status in $status. Fails the case NAME when it still runs.
await_end() {
  for _ in $(seq $((limit_s * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -9 "$pid"
    wait "$pid" || true
    failed "$log" "$1: the program still ran ${limit_s} s after the signal"
  fi
  status=0
  wait "$pid" || status=$?
}

# A home of its own for each run, $home, with its recovery slots in $slots.
# Only the close may write a slot.
fresh_home() {
  home=$scratch/home-$1
  mkdir -p "$home/.morvane"
  export HOME=$home XDG_RUNTIME_DIR=$home/runtime SDL_DISKAUDIOFILE=$home/played.raw
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  printf '[general]\nautosave_enabled = false\n' >"$home/.morvane/config.toml"
  slots=$home/.local/share/Morvane/autosave
}

# edit_case SIGNALS: the signals, in order, after an edit; `closing` waits
# until the log says the close has begun. Twice back to back is a
# supervisor that signals the program and then its process group: the
# second is the same request, so the close goes as for one; also when the
# second comes once the close has begun (the first was read), where a
# program that took any further signal as "now" would end at once. That
# case is judged only when the test sent the second well within the second
# a repeat has: on a machine too busy for that it says so and checks
# nothing.
edit_case() {
  local sent_signals=$1
  local name=${sent_signals// /-}
  fresh_home "$name"
  if [ ! -f "$scratch/tone.wav" ]; then
    ffmpeg -v error -f lavfi -i sine=frequency=440:duration=2 "$scratch/tone.wav"
  fi

  log=$out/$name-edit.log
  cat >"$out/$name-edit.script" <<EOF
wait launch_screen/new_card.visible == true
click launch_screen/new_card
wait main_editor_view.visible == true
wait AppState.close_pending == false
answer-open $scratch/tone.wav
click library_panel/import_button
wait EditorStore.project.media.length == 1
wait EditorStore.dirty == true
sleep 60000
EOF
  # As from a terminal: a script's background command may start with SIGINT
  # ignored (bash's `cmd &`), and the program rightly keeps it so.
  (cd "$out" && exec env --default-signal=INT "$program" --script "$out/$name-edit.script") >"$log" 2>&1 &
  pid=$!
  await_line "sleep 60000"
  grep -q "sleep 60000" "$log" || failed "$log" "$name: the edit failed before the signal"
  grep -q "audio stream started driver=disk" "$log" || failed "$log" "$name: the audio output is not open"
  if find "$slots" -name '*.morvane' 2>/dev/null | grep -q .; then
    failed "$log" "$name: a slot was written before the signal"
  fi

  local sent=$EPOCHREALTIME each apart took
  for each in $sent_signals; do
    if [ "$each" = closing ]; then
      until grep -q "closing on a termination signal" "$log"; do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.01
      done
    else
      # A repeat may find the program gone already, which is as for one.
      kill -s "$each" "$pid" || true
    fi
  done
  apart=$(awk -v a="$sent" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
  await_end "$name"
  took=$(awk -v a="$sent" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
  echo "$name: the program ended after $took s with status $status (signals sent within $apart s)"
  if awk -v t="$apart" 'BEGIN { exit !(t > 0.5) }'; then
    echo "$name: not judged: the signals went $apart s apart, too close to a repeat's second"
    return
  fi
  [ "$status" -eq 0 ] || failed "$log" "$name: the program ended with status $status"
  # The worker was waited for, so the sweep it was sent was served.
  grep -qE "morvane_ui::app: shut down$" "$log" || failed "$log" "$name: the shutdown left work running"
  # One close, which ended the session with its edits kept.
  [ "$(grep -c "closing on a termination signal" "$log")" -eq 1 ] || failed "$log" "$name: not closed once"
  grep -q "session ended: the program ends" "$log" || failed "$log" "$name: the session's end was not logged"
  if grep -q "the program ends without the unsaved edits" "$log"; then
    failed "$log" "$name: the edits were not kept"
  fi
  clean_close "$name"

  local slot
  slot=$(find "$slots" -name '*.morvane' 2>/dev/null | head -n 1)
  [ -n "$slot" ] && [ -s "$slot.meta.json" ] || failed "$log" "$name: no autosave slot was written"
  grep -q "tone.wav" "$slot" || failed "$log" "$name: the autosave slot lacks the imported sound"

  log=$out/$name-restore.log
  cat >"$out/$name-restore.script" <<EOF
answer-ask Restore
wait AppState.close_pending == false 10000
wait EditorStore.project.media.length == 1
quit
wait AppState.close_pending == true
quit
EOF
  (cd "$out" && timeout 60 "$program" --script "$out/$name-restore.script") >"$log" 2>&1 ||
    failed "$log" "$name: the start after the signal failed"
  grep -q 'script: asked "Restore unsaved work?"' "$log" || failed "$log" "$name: no autosave was offered"
  clean_close "$name-restore"
}

# The other signal right after the first is no repeat: it ends the program
# at once by its default action, without the orderly shutdown. The kernel
# may hand over either of the two first, so either may be the one that ends
# it.
other_signal_case() {
  fresh_home TERM-INT
  log=$out/TERM-INT.log
  (cd "$out" && exec env --default-signal=INT "$program") >"$log" 2>&1 &
  pid=$!
  await_line "morvane_ui::app: event loop running"
  grep -q "morvane_ui::app: event loop running" "$log" || failed "$log" "TERM-INT: the event loop never ran"
  kill -s TERM "$pid"
  kill -s INT "$pid"
  await_end TERM-INT
  echo "TERM-INT: the program ended with status $status"
  [ "$status" -eq $((128 + 15)) ] || [ "$status" -eq $((128 + 2)) ] ||
    failed "$log" "TERM-INT: the program ended with status $status, not by a signal's default action"
  if grep -qE "morvane_ui::app: shut down$" "$log"; then
    failed "$log" "TERM-INT: the program went through its shutdown"
  fi
}

# The moments after the mark, in milliseconds: at once, 50, 100 and 300 ms
# and 1 s. A clean close takes a fraction of a second on a quiet machine and
# seconds on a busy one; one held up by a worker waits out the shutdown's
# bound and logs it, which is what fails the case. The limit only ends a
# program that never goes.
moments=(0 50 100 300 1000)
close_limit_s=20

# signal_at SIGNAL SCREEN MOMENT_MS: the signal MOMENT_MS after the launch
# screen's event loop runs (SCREEN launch), or after a new project's first
# edit, a marker (SCREEN editor). The program's log is read through a pipe,
# so that the signal follows the mark closely. It must end with every
# worker finished (none of the shutdown's bounded waits ran out, which the
# log tells whatever the machine's speed), with the edit in a slot where
# there was one and no slot where there was none.
signal_at() {
  local signal=$1 screen=$2 moment=$3
  local name=$signal-$screen-$moment
  fresh_home "$name"
  log=$out/$name.log
  : >"$log"

  local args=() mark="morvane_ui::app: event loop running"
  if [ "$screen" = editor ]; then
    cat >"$out/$name.script" <<EOF
key ctrl+n
wait main_editor_view.visible == true
wait AppState.close_pending == false
key m
wait EditorStore.dirty == true
sleep 60000
EOF
    args=(--script "$out/$name.script")
    mark="sleep 60000"
  fi

  local pipe=$scratch/$name.pipe line found=0
  mkfifo "$pipe"
  (cd "$out" && exec env --default-signal=INT "$program" "${args[@]}") >"$pipe" 2>&1 &
  pid=$!
  exec 3<"$pipe"
  while IFS= read -r -t 60 -u 3 line; do
    printf '%s\n' "$line" >>"$log"
    if [[ $line == *"$mark"* ]]; then
      found=1
      break
    fi
  done
  # The rest of the log, until the program's end closes the pipe.
  cat <&3 >>"$log" &
  local drain=$!
  exec 3<&-
  if [ "$found" -ne 1 ]; then
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" || true
    wait "$drain" || true
    failed "$log" "$name: the program never reached its mark"
  fi

  if [ "$moment" -gt 0 ]; then sleep "$(awk -v ms="$moment" 'BEGIN { printf "%.3f", ms / 1000 }')"; fi
  local sent=$EPOCHREALTIME took
  kill -s "$signal" "$pid" || true
  while kill -0 "$pid" 2>/dev/null; do
    took=$(awk -v a="$sent" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')
    if awk -v t="$took" -v l="$close_limit_s" 'BEGIN { exit !(t > l) }'; then
      kill -9 "$pid" 2>/dev/null || true
      wait "$pid" || true
      wait "$drain" || true
      failed "$log" "$name: the program still ran ${close_limit_s} s after the signal"
    fi
    sleep 0.02
  done
  took=$(awk -v a="$sent" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
  local status=0
  wait "$pid" || status=$?
  wait "$drain" || true
  echo "$name: ended $took s after the signal with status $status"
  [ "$status" -eq 0 ] || failed "$log" "$name: the program ended with status $status"
  if grep -qE "still running|still busy" "$log"; then
    failed "$log" "$name: the shutdown left work running"
  fi
  grep -qE "morvane_ui::app: shut down$" "$log" || failed "$log" "$name: no orderly shutdown"
  clean_close "$name"

  local slot=""
  if [ -d "$slots" ]; then slot=$(find "$slots" -name '*.morvane' | head -n 1); fi
  if [ "$screen" = editor ]; then
    [ -n "$slot" ] && [ -s "$slot.meta.json" ] || failed "$log" "$name: no autosave slot was written"
    grep -A1 '"markers": \[' "$slot" | grep -q '{' || failed "$log" "$name: the autosave slot lacks the marker"
  else
    [ -z "$slot" ] || failed "$log" "$name: a slot was written without an edit"
  fi
}

# signal_at_each_moment SIGNAL SCREEN: signal_at for each of the moments.
signal_at_each_moment() {
  local moment
  for moment in "${moments[@]}"; do
    signal_at "$1" "$2" "$moment"
  done
}
