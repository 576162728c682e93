#!/usr/bin/env bash
# A title's text box shows the clip's words whenever nothing typed is
# waiting, and going into the box and out again without typing changes
# nothing, in the real program with the keys typed through the X server
# (xdotool). Two sets of words are typed into the box, each applied by a
# click on the ruler; then, through the keyboard:
# 1. Ctrl+Z: the box reads the first words again; a click into the box and
#    on the ruler sends no edit (Ctrl+S saves the first words).
# 2. Ctrl+Z, Ctrl+Shift+Z: the box reads the first words again; the same
#    click in and out sends nothing (the saved file), and Ctrl+Shift+Z
#    still brings back the second words.
# 3. the assistant (a loopback chat server) replaces the words: the box
#    reads them; the click in and out sends nothing (the saved file), and
#    Ctrl+Z takes back the assistant's edit, the last one made.
# The program's script clicks and waits for each state; it types nothing.
# Run it under xvfb-run (CTest does).
#
# Usage: text_box_undo_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"
source "$(dirname "$0")/kept_work.sh"
source "$(dirname "$0")/x_keys.sh"
source "$(dirname "$0")/chat_provider.sh"
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under xvfb-run"; exit 1; }

# keys STEP KEYS...: at STEP, the keys pressed in the program's window.
keys() {
  at "$1"
  focus_window >/dev/null
  xdotool key --clearmodifiers "${@:2}"
  done_with "$1"
}

# type_words STEP WORDS: at STEP, WORDS typed over what the box shows.
type_words() {
  at "$1"
  focus_window >/dev/null
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$2"
  done_with "$1"
}

# saved STEP COUNT WORDS: at STEP, once the program has saved COUNT times
# (an edit sent before the save's request is in the file), the saved
# project's title holds WORDS.
saved() {
  at "$1"
  while [ "$(grep -c "project saved" "$log")" -lt "$2" ]; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended before saving $2 times"
    sleep 0.1
  done
  python3 - "$trip" "$3" <<'PY' || fail "the saved title does not hold \"$3\""
import json, sys
path, words = sys.argv[1], sys.argv[2]
def titles(node):
    if isinstance(node, dict):
        if "content" in node and "style" in node and isinstance(node["content"], str):
            yield node["content"]
        for value in node.values():
            yield from titles(value)
    elif isinstance(node, list):
        for value in node:
            yield from titles(value)
found = list(titles(json.load(open(path))))
if found != [words]:
    sys.exit(f"{path}: the titles are {found}, not {[words]}")
PY
  echo "saved: $3"
  done_with "$1"
}

# The assistant's provider: a loopback server whose first reply replaces
# the saved project's title by "Agent words" and whose reply to the tool's
# result ends the turn.
start_chat_provider --retitle "$trip" "Agent words"

words="text_inspector/text_input"
title="text_inspector.item.clip_row.text"
ruler="timeline_panel.item.ruler@150,10"
# In and out of the box without typing, then Ctrl+S; the shell reads the
# saved file at the step named.
in_and_out() {
  cat <<STEPS
click $words
wait $words.activeFocus == true 30000
click $ruler
wait $words.activeFocus == false 30000
key Ctrl+S
wait-file $out/$1 60000
STEPS
}
start_run undo --size 1600x1000 <<EOF
$(new_titled_project "$trip")
# Two sets of words, each applied by a click on the ruler.
click $words
wait-file $out/first 60000
wait $words.text == "First words" 30000
click $ruler
wait $title == "First words" 30000
click $words
wait-file $out/second 60000
wait $words.text == "Second words" 30000
click $ruler
wait $title == "Second words" 30000
# 1. Ctrl+Z.
wait-file $out/undo-1 60000
wait $title == "First words" 30000
wait $words.text == "First words" 30000
wait-preview 30000
shot undone.png
$(in_and_out saved-1)
# 2. Ctrl+Z, Ctrl+Shift+Z.
wait-file $out/undo-2 60000
wait $title == Title 30000
wait $words.text == Title 30000
wait-file $out/redo-2 60000
wait $title == "First words" 30000
wait $words.text == "First words" 30000
$(in_and_out saved-2)
wait-file $out/redo-3 60000
wait $title == "Second words" 30000
wait $words.text == "Second words" 30000
# 3. The assistant replaces the words.
$(apply_assistant_plan)
wait $title == "Agent words" 30000
wait AgentStore.busy == false 30000
wait $words.text == "Agent words" 30000
$(in_and_out saved-3)
wait-file $out/undo-3 60000
wait $title == "Second words" 30000
wait $words.text == "Second words" 30000
key Ctrl+S
wait-file $out/saved-4 60000
quit
wait AppState.close_pending == true 30000
quit
EOF

type_words first "First words"
type_words second "Second words"
keys undo-1 ctrl+z
saved saved-1 2 "First words"
keys undo-2 ctrl+z
keys redo-2 ctrl+shift+z
saved saved-2 3 "First words"
keys redo-3 ctrl+shift+z
saved saved-3 4 "Agent words"
keys undo-3 ctrl+z
saved saved-4 5 "Second words"
finish_run
echo "text box undo passed: the box followed the clip, and a click in and out sent nothing"
