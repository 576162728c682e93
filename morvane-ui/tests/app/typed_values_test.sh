#!/usr/bin/env bash
# What the user typed into the inspector counts, whatever comes next, in the
# real program under a fresh home, with the keys typed through the X server
# (xdotool) and the close sent as the window manager's close button sends it.
# A title's words go into the text box and its letter spacing into a number
# box; the last box typed into still holds the keys when the user goes on:
# 1. Ctrl+S: the saved file holds the words and the number.
# 2. the window's close button: the slot the close kept holds them.
# 3. (reopened, its kept work restored) Ctrl+N: the slot that kept it holds
#    them too.
# 4. (reopened again) a click on a library tile that adds an effect: the
#    history holds the typed number first, so one undo takes back the effect
#    alone and a second the number.
# The program's script clicks into the boxes and waits for each state; it
# types nothing. Run it under xvfb-run (CTest does).
#
# Usage: typed_values_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"
source "$(dirname "$0")/kept_work.sh"
source "$(dirname "$0")/x_keys.sh"
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under xvfb-run"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)

# Replaces what the box holding the keys shows by the text typed.
type_over() {
  focus_window >/dev/null
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$1"
}

# holds FILE WORDS SPACING: the project file's title has these words and
# this letter spacing.
holds() {
  python3 - "$@" <<'PY' || fail "$1 does not hold the typed values"
import json, sys
path, words, spacing = sys.argv[1], sys.argv[2], float(sys.argv[3])
def titles(node):
    if isinstance(node, dict):
        if "content" in node and "style" in node and isinstance(node["content"], str):
            yield node
        for value in node.values():
            yield from titles(value)
    elif isinstance(node, list):
        for value in node:
            yield from titles(value)
found = [(t["content"], t["style"].get("letter_spacing")) for t in titles(json.load(open(path)))]
if (words, spacing) not in found:
    sys.exit(f"{path}: the titles are {found}, not {(words, spacing)}")
PY
}

# slot_holds STEP WORDS SPACING ENDING: at STEP, the newest slot holding
# WORDS holds them with SPACING, as ENDING kept them; then lets STEP go on.
slot_holds() {
  at "$1"
  local kept
  kept=$(grep -l -- "$2" "$slots"/*.morvane 2>/dev/null | xargs -r ls -t | head -n1)
  [ -n "$kept" ] || fail "no slot holds the words typed before $4"
  holds "$kept" "$2" "$3"
  done_with "$1"
}

mkdir -p "$home/.morvane"
printf '[general]\nautosave_enabled = true\n' >"$home/.morvane/config.toml"

box="text_inspector/letter_spacing/number_input"
words="text_inspector/text_input"
start_run typed --size 1600x1000 <<EOF
$(new_titled_project "$trip")
# 1. The number, then the words, then Ctrl+S.
click $box
wait-file $out/spacing-1 60000
wait $box.text == 7 30000
click $words
wait-file $out/save-1 60000
wait text_inspector.item.clip_row.text == "Saved words" 30000
wait text_inspector.item.clip_row.text_style.letter_spacing == 7 30000
wait EditorStore.dirty == false 30000
wait-file $out/checked-1 60000
# 2. The words, then the number, then the window's close button.
click $words
wait-file $out/words-2 60000
wait $words.text == "Closed words" 30000
click $box
wait-file $out/close-2 60000
wait AppState.close_pending == true 30000
wait-file $out/checked-2 60000
# 3. Reopened with its kept work; the number, the words, then Ctrl+N.
answer-ask Restore
wait launch_screen/recent_list/name[0].text == trip 30000
click launch_screen/recent_list/name[0]
wait-asked 1 60000
wait EditorStore.project_name == trip 30000
wait EditorStore.dirty == true 30000
click timeline_panel.item.lanes[0].clips[0]@10,10
wait text_inspector.item.clip_row.text == "Closed words" 30000
wait text_inspector.item.clip_row.text_style.letter_spacing == 9 30000
click $box
wait-file $out/spacing-3 60000
wait $box.text == 11 30000
click $words
wait-file $out/new-3 60000
wait EditorStore.project.sequence.tracks.length == 0 30000
wait EditorStore.has_path == false 30000
wait-file $out/checked-3 60000
# 4. Reopened again; the Effects tab open, a number, then a tile.
answer-open $trip
answer-ask Restore
key Ctrl+O
wait-asked 2 60000
wait EditorStore.project_name == trip 30000
# The name is the opened project's already; the restored work comes after it
# and would take back a selection made in between.
wait EditorStore.dirty == true 30000
click timeline_panel.item.lanes[0].clips[0]@10,10
wait text_inspector.item.clip_row.text == "New words" 30000
wait text_inspector.item.clip_row.text_style.letter_spacing == 11 30000
click category_strip/tab_caption[4]
wait effects_grid/caption[0].text == "Gaussian Blur" 30000
click $box
wait-file $out/spacing-4 60000
wait $box.text == 13 30000
click effects_grid/touch_area[0]
wait text_inspector.item.clip_row.effects.length == 1 30000
wait text_inspector.item.clip_row.text_style.letter_spacing == 13 30000
click timeline_panel/undo_button
wait text_inspector.item.clip_row.effects.length == 0 30000
wait text_inspector.item.clip_row.text_style.letter_spacing == 13 30000
click timeline_panel/undo_button
wait text_inspector.item.clip_row.text_style.letter_spacing == 11 30000
wait text_inspector.item.clip_row.effects.length == 0
quit
wait AppState.close_pending == true 30000
quit
EOF

# 1. Ctrl+S with the words still in the box.
at spacing-1
type_over 7
done_with spacing-1
at save-1
type_over "Saved words"
xdotool key --clearmodifiers ctrl+s
done_with save-1
at checked-1
holds "$trip" "Saved words" 7
echo "Ctrl+S saved the words still in their box"
done_with checked-1

# 2. The window's close button with the number still in its box.
at words-2
type_over "Closed words"
done_with words-2
at close-2
type_over 9
python3 "$here/x_close.py" "$(focus_window)" || fail "the close request could not be sent"
done_with close-2
slot_holds checked-2 "Closed words" 9 "the close"
echo "the close kept the number still in its box"

# 3. Ctrl+N with the words still in the box.
at spacing-3
type_over 11
done_with spacing-3
at new-3
type_over "New words"
xdotool key --clearmodifiers ctrl+n
done_with new-3
slot_holds checked-3 "New words" 11 "Ctrl+N"
echo "Ctrl+N kept the words still in their box"

# 4. A library tile with the number still in its box.
at spacing-4
type_over 13
done_with spacing-4
finish_run
grep -q "added effect" "$log" || fail "the tile added no effect"
echo "typed values passed: the history held the number before the tile's effect"
