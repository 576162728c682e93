#!/usr/bin/env bash
# Keys go where the user looks, in the real program under a fresh home,
# with the presses and keys sent through the X server (xdotool). A saved
# project holds one selected title; then:
# 1. the font list opened by one click and "mono" typed at once: the list's
#    search holds the letters (no marker, no range out, no playback), and
#    Ctrl+Shift+S from the search saves the project under another name.
# 2. the list opened again, "sans", Escape, then "i": the list is closed and
#    the "i" sets the range's in point, so the keys are the window's again.
# 3. the letter spacing box: "7" and Return, then Ctrl+Z with the focus still
#    in the box takes the spacing back; a click into the box and
#    Ctrl+Shift+Z brings it back.
# 4. the same with the size box: "48".
# The program's script clicks into the boxes and waits for each state; the
# shell types. Run it under xvfb-run (CTest does).
#
# Usage: owned_keys_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"
source "$(dirname "$0")/kept_work.sh"
source "$(dirname "$0")/x_pointer.sh"
source "$(dirname "$0")/x_keys.sh"
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under xvfb-run"; exit 1; }

# keys STEP KEYS...: at STEP, the keys pressed in the program's window.
keys() {
  at "$1"
  focus_window >/dev/null
  xdotool key --clearmodifiers "${@:2}"
  done_with "$1"
}

# value STEP TEXT: at STEP, TEXT typed over what the box holding the keys
# shows, then Return.
value() {
  at "$1"
  focus_window >/dev/null
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$2"
  xdotool key --clearmodifiers Return
  done_with "$1"
}

# undo_redo_steps STEP BOX FIELD TYPED BEFORE: the program's steps while
# TYPED is entered into BOX (the style's FIELD becomes TYPED, the box keeps
# the keys), undone from the box (FIELD back to BEFORE) and, clicked into
# again, redone.
undo_redo_steps() {
  local step=$1 box=$2 field=$3 typed=$4 before=$5
  cat <<STEPS
click $box
wait $box.activeFocus == true 30000
wait-file $out/$step 60000
wait $style.$field == $typed 30000
wait $box.activeFocus == true
wait-file $out/$step-undo 60000
wait $style.$field == $before 30000
click $box
wait $box.activeFocus == true 30000
wait-file $out/$step-redo 60000
wait $style.$field == $typed 30000
STEPS
}

checked=$home/checked.morvane
spacing="text_inspector/letter_spacing/number_input"
size="text_inspector/size_input"
style="text_inspector.item.clip_row.text_style"
start_run owned --size 1600x1000 <<EOF
$(new_titled_project "$trip")
# 1. One click on the font list, a font name at once, then Ctrl+Shift+S.
locate font_dropdown 30000
wait font_dropdown.search_text == mono 60000
wait search_input.activeFocus == true 30000
wait TimelineStore.range_in == -1
wait TimelineStore.range_out == -1
wait TimelineStore.playing == false
answer-save $checked
wait-file $out/save-as 60000
wait EditorStore.project_name == checked 30000
wait EditorStore.dirty == false 30000
# 2. Opened again, then Escape and "i".
wait-file $out/escape 60000
wait TimelineStore.range_in >= 0 30000
wait font_dropdown.search_text == sans
# 3. The letter spacing box.
$(undo_redo_steps spacing "$spacing" letter_spacing 7 0)
# 4. The size box.
$(undo_redo_steps size "$size" size 48 90)
quit
wait AppState.close_pending == true 30000
quit
EOF

focus_window >/dev/null
click font_dropdown
xdotool type --delay 20 "mono"
keys save-as ctrl+shift+s
at escape
click font_dropdown
xdotool type --delay 20 "sans"
xdotool key --clearmodifiers Escape
xdotool type "i"
done_with escape
echo "the font list held its keys and gave them back on Escape"

value spacing 7
keys spacing-undo ctrl+z
keys spacing-redo ctrl+shift+z
value size 48
keys size-undo ctrl+z
keys size-redo ctrl+shift+z
finish_run
echo "undo and redo reached the editor from the boxes"

cp "$checked" "$out/checked.morvane"
untouched_title "$checked" || fail "the letters typed into the font list's search reached the editor's shortcuts"
echo "owned keys passed: no marker, no range, no playback from the search; undo and redo from the boxes"
