#!/usr/bin/env bash
# A field that is not one of the inspector's boxes keeps its keys when the
# user presses on something beside it that takes no focus, in the real
# program under a fresh home, with the presses and keys sent through the X
# server (xdotool). A saved project holds one selected title; then:
# 1. "make" typed into the assistant's prompt, a press on the conversation
#    above it, then "m", "i", Backspace and "e": the prompt reads "makeme".
# 2. the font list opened, "sans" typed into its search field, a press on
#    the list below the fonts it found, then the same keys: the search
#    reads "sansme".
# The first three of those keys are also shortcuts of the editor (a marker
# at the playhead, the range's in point, deleting the selected clip); the
# last, no shortcut, tells that the keys before it have all arrived. The range
# stays unset, and the project saved afterwards under another name holds no
# marker and still the title. The program's script says where to press and
# waits for each state; it presses and types nothing itself until the end.
# Run it under xvfb-run (CTest does).
#
# Usage: field_keys_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"
source "$(dirname "$0")/kept_work.sh"
source "$(dirname "$0")/x_pointer.sh"
source "$(dirname "$0")/x_keys.sh"
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under xvfb-run"; exit 1; }

cleanup() {
  if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT

# The keys that are also the editor's shortcuts, then one that is none:
# the text holds it only once the others have arrived.
shortcut_keys() {
  xdotool type --delay 20 "mi"
  xdotool key --clearmodifiers BackSpace
  xdotool type "e"
}

# A provider is set up, so the conversation shows its hint; nothing is ever
# sent to it.
mkdir -p "$home/.morvane"
printf '[ai]\nbase_url = "http://127.0.0.1:9/v1"\nmodel = "none"\n' >"$home/.morvane/config.toml"

checked=$home/checked.morvane
start_run keys --size 1600x1000 <<EOF
$(new_titled_project "$trip")
wait AppState.agent_panel_open == true 30000
wait empty_hint.visible == true 30000
# 1. The prompt, then a press on the conversation.
locate prompt_input 30000
wait prompt_input.text == make 60000
locate transcript_view 30000
wait prompt_input.text == makeme 60000
wait TimelineStore.range_in == -1
# 2. The font list's search, then a press on the list below its fonts.
locate font_dropdown 30000
locate search_input 30000
wait font_dropdown.search_text == sans 60000
wait list/rows.height > 0 30000
wait list/rows.height < 150 30000
wait list.height > 180 30000
locate list@40,175 30000
wait font_dropdown.search_text == sansme 60000
wait TimelineStore.range_in == -1
# What the worker holds, after every request the keys could have sent.
answer-save $checked
click timeline_panel.item.lanes[0].clips[0]@10,10
key Ctrl+Shift+S
wait EditorStore.project_name == checked 30000
wait EditorStore.dirty == false 30000
quit
wait AppState.close_pending == true 30000
quit
EOF

focus_window >/dev/null
click prompt_input
xdotool type --delay 20 "make"
click transcript_view
shortcut_keys
echo "the prompt kept its keys"

click font_dropdown
click search_input
xdotool type --delay 20 "sans"
click list
shortcut_keys
echo "the font list's search kept its keys"

finish_run
cp "$checked" "$out/checked.morvane"
untouched_title "$checked" || fail "the keys reached the editor's shortcuts"
echo "field keys passed: no marker, no range, the title still there"
