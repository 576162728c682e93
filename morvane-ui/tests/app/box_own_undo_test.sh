#!/usr/bin/env bash
# A box's own undo takes back only what was typed since the box last showed
# the clip's value, and once that is all taken back undo and redo are the
# editor's, with the keys still in the box: in the real program under a
# fresh home, with the keys typed through the X server (xdotool). A saved
# project holds one selected title; then:
# 1. the title's text box: Ctrl+A, "Ab", Tab applies "Ab"; a click into the
#    box, End, "c", Ctrl+Z, Tab: the words stay "Ab" and no edit is added
#    (Ctrl+S saves "Ab", and one undo from the window gives back "Title").
# 2. the size box: "48" and Return applies size 48; then Ctrl+A, "77",
#    Ctrl+Z: the box shows 48 again; Ctrl+Z undoes the editor's last edit
#    (the size is 90 again) with the keys still in the box, which shows 90;
#    Ctrl+Shift+Z redoes it (48), the box keeps the keys, and a click on the
#    ruler leaves the size at 48: the saved file holds 48.
# The program's script clicks and waits for each state; the shell types.
# Run it under xvfb-run (CTest does).
#
# Usage: box_own_undo_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"
source "$(dirname "$0")/kept_work.sh"
source "$(dirname "$0")/x_keys.sh"
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under xvfb-run"; exit 1; }

cleanup() {
  if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT

# keys STEP KEYS...: at STEP, the keys pressed in the program's window.
keys() {
  at "$1"
  focus_window >/dev/null
  xdotool key --clearmodifiers "${@:2}"
  done_with "$1"
}

# typed STEP KEYS... -- TEXT KEYS...: at STEP, the keys pressed in the
# program's window, TEXT typed, then the keys after it.
typed() {
  local step=$1 before=() after=() text
  shift
  while [ "$1" != -- ]; do before+=("$1"); shift; done
  text=$2
  shift 2
  after=("$@")
  at "$step"
  focus_window >/dev/null
  [ ${#before[@]} -eq 0 ] || xdotool key --clearmodifiers "${before[@]}"
  xdotool type --delay 20 "$text"
  [ ${#after[@]} -eq 0 ] || xdotool key --clearmodifiers "${after[@]}"
  done_with "$step"
}

# saved COUNT WORDS SIZE: once the program has saved COUNT times, the saved
# project's one title holds WORDS at SIZE.
saved() {
  while [ "$(grep -c "project saved" "$log")" -lt "$1" ]; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended before saving $1 times"
    sleep 0.1
  done
  python3 - "$trip" "$2" "$3" <<'PY' || fail "the saved title is not \"$2\" at size $3"
import json, sys
path, words, size = sys.argv[1], sys.argv[2], float(sys.argv[3])
texts = [clip["content"]["Generated"]["Text"]
         for _, track in json.load(open(path))["timeline"]["tracks"] for _, clip in track["clips"]
         if "Text" in clip.get("content", {}).get("Generated", {})]
found = [(text["content"], text["style"]["size"]) for text in texts]
if found != [(words, size)]:
    sys.exit(f"{path}: the titles are {found}, not {[(words, size)]}")
PY
  echo "saved: \"$2\" at size $3"
}

words="text_inspector/text_input"
size_box="text_inspector/size_input"
clip="text_inspector.item.clip_row"
ruler="timeline_panel.item.ruler@150,10"
start_run box_undo --size 1600x1000 <<EOF
$(new_titled_project "$trip")
wait $clip.text_style.size == 90 30000
# 1. The title's words: "Ab" applied by Tab.
click $words
wait $words.activeFocus == true 30000
wait-file $out/words 60000
wait $clip.text == Ab 30000
wait $words.activeFocus == false 30000
# "c" typed after the words applied, taken back, and Tab.
click $words
wait $words.activeFocus == true 30000
wait-file $out/words-undo 60000
wait $words.activeFocus == false 30000
wait $words.text == Ab 30000
key Ctrl+S
wait-file $out/words-saved 60000
# The one edit that the window's undo takes back is the words' own.
key Ctrl+Z
wait $clip.text == Title 30000
key Ctrl+Shift+Z
wait $clip.text == Ab 30000
# 2. The size box: 48 applied by Return.
click $size_box
wait $size_box.activeFocus == true 30000
wait-file $out/size 60000
wait $clip.text_style.size == 48 30000
wait $size_box.text == 48 30000
# "77" taken back by the box, then the editor's undo from the box.
wait-file $out/size-undo 60000
wait $clip.text_style.size == 90 30000
wait $size_box.text == 90 30000
wait $size_box.activeFocus == true
# The editor's redo from the box.
wait-file $out/size-redo 60000
wait $clip.text_style.size == 48 30000
wait $size_box.text == 48 30000
wait $size_box.activeFocus == true
click $ruler
wait $size_box.activeFocus == false 30000
key Ctrl+S
wait-file $out/size-saved 60000
quit
wait AppState.close_pending == true 30000
quit
EOF

typed words ctrl+a -- "Ab" Tab
typed words-undo End -- "c" ctrl+z Tab
done_with words-saved
saved 2 "Ab" 90
typed size ctrl+a -- "48" Return
typed size-undo ctrl+a -- "77" ctrl+z ctrl+z
keys size-redo ctrl+shift+z
done_with size-saved
saved 3 "Ab" 48
finish_run
echo "box own undo passed: a box's undo took back only its typing, then undo and redo were the editor's"
