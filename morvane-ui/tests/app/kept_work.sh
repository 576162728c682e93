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
# finish_run waits for its end and fails unless it succeeded. $pid is the
# program's own, so that a signal sent to it arrives once: a wrapper such as
# timeout relays a signal to the program and again to its process group.
# The script's waits bound the run.
pid=""
start_run() {
  local name=$1
  shift
  cat >"$out/$name.script"
  log=$out/$name.log
  run_name=$name
  (cd "$out" && exec "$program" "$@" --script "$out/$name.script") >"$log" 2>&1 &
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

# new_saved_project PATH [SOUND]: the script steps that make a new project
# with one sound, save it as PATH and, with SOUND, add that sound unsaved;
# their panels' answers come first, so a script may start with them.
new_saved_project() {
  echo "answer-open $media/tone.wav"
  echo "answer-save $1"
  [ -z "${2:-}" ] || echo "answer-open $2"
  cat <<STEPS
wait launch_screen/new_card.visible == true 30000
click launch_screen/new_card
wait AppState.close_pending == false 30000
click library_panel/import_button
wait EditorStore.project.media.length == 1 30000
key Ctrl+S
wait EditorStore.has_path == true 30000
wait EditorStore.dirty == false 30000
STEPS
  [ -z "${2:-}" ] || cat <<STEPS
click library_panel/import_button
wait EditorStore.project.media.length == 2 30000
wait EditorStore.dirty == true
STEPS
}

# The script steps of a new project holding one title, saved as PATH, with
# the title selected and shown by the inspector; the save panel's answer
# comes first, so a script may start with them.
new_titled_project() {
  cat <<STEPS
answer-save $1
wait launch_screen/new_card.visible == true 30000
click launch_screen/new_card
wait AppState.close_pending == false 30000
click category_strip/tab_caption[2]
drag text_grid/touch_area[0] timeline_panel.item.lanes_box@60,10
wait EditorStore.project.sequence.tracks.length == 1 30000
key Ctrl+S
wait EditorStore.has_path == true 30000
wait EditorStore.dirty == false 30000
click timeline_panel.item.lanes[0].clips[0]@10,10
wait text_inspector.item.clip_row.text == Title 30000
STEPS
}

# untouched_title FILE: the project saved as FILE (one made by
# new_titled_project) has no marker and still its one title "Title", so no key
# meant for a field reached the editor's shortcuts.
untouched_title() {
  python3 - "$1" <<'PY'
import json, sys
timeline = json.load(open(sys.argv[1]))["timeline"]
if timeline.get("markers"):
    sys.exit(f"markers were added: {timeline['markers']}")
titles = [clip["content"]["Generated"]["Text"]["content"]
          for _, track in timeline["tracks"] for _, clip in track["clips"]
          if "Text" in clip.get("content", {}).get("Generated", {})]
if titles != ["Title"]:
    sys.exit(f"the titles are {titles}, not the one selected")
PY
}

# restored_at_next_start NAME: a start after the runs above offers the
# edit to "trip" (two sounds) as kept by a close, and Restore brings it back.
restored_at_next_start() {
  run "$1" <<SCRIPT
answer-ask Restore
wait-asked 1 60000
wait EditorStore.project_name == trip 60000
wait EditorStore.project.media.length == 2 60000
quit
wait AppState.close_pending == true 30000
quit
SCRIPT
  [ "$(questions)" = "Unsaved work for “trip” was kept when it was closed without saving. Restore it?" ] ||
    fail "$1: the question was: $(questions)"
  grep -q "restored autosave" "$log" || fail "$1: nothing was restored"
}

# The questions asked in the run whose log is $log, one line each.
questions() { grep -o 'script: asked "Restore unsaved work?": .*' "$log" | sed 's/^[^:]*: [^:]*: //' || true; }
