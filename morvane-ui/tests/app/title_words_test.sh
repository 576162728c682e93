#!/usr/bin/env bash
# A title's words are typed only when the user types them, and Tab leaves
# the title's text box, in the real program under a fresh home, with the
# presses and keys sent through the X server (xdotool). A project holds two
# titles whose words the text box shows otherwise than the file holds them
# (a no-break space, CR LF, a lone CR, a line and a paragraph separator);
# then:
# 1. each title selected in turn with a click on its clip, a click into the
#    text box and End there, and a click on the ruler: the project saved
#    under another name holds both titles' words exactly as before.
# 2. the first title's words replaced by "Hi" and Tab: the clip's words are
#    "Hi", with no tab, and the box has lost the focus; the saved file holds
#    "Hi" and the second title's words as before.
# The program's script says where to press and waits for each state; it
# presses and types nothing itself. Run it under xvfb-run (CTest does).
#
# Usage: title_words_test.sh PROGRAM OUT_DIR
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

# titles FILE [WORDS]: with WORDS (a JSON list), gives the project's titles
# these words, in the file's order; without, prints its titles' words as JSON.
titles() {
  python3 - "$@" <<'PY'
import json, sys
path, words = sys.argv[1], json.loads(sys.argv[2]) if len(sys.argv) > 2 else []
project = json.load(open(path))
texts = [clip["content"]["Generated"]["Text"]
         for _, track in project["timeline"]["tracks"] for _, clip in track["clips"]
         if "Text" in clip.get("content", {}).get("Generated", {})]
if not words:
    print(json.dumps([text["content"] for text in texts]))
    sys.exit()
if len(texts) != len(words):
    sys.exit(f"{path}: {len(texts)} titles, not {len(words)}")
for text, content in zip(texts, words):
    text["content"] = content
json.dump(project, open(path, "w"))
PY
}

# Two titles on one track, saved.
run make --size 1600x1000 <<EOF
$(new_titled_project "$trip")
drag text_grid/touch_area[0] timeline_panel.item.lanes[0]@600,10
wait EditorStore.project.sequence.tracks[0].clips.length == 2 30000
key Ctrl+S
wait EditorStore.dirty == false 30000
quit
wait AppState.close_pending == true 30000
quit
EOF
titles "$trip" '["One\u00a0A\r\nB\rC", "Two\u2028D\u2029E"]' || fail "the titles were not rewritten"
before=$(titles "$trip")

# The script locates a point; the shell presses there, naming its target.
clip0="timeline_panel.item.lanes[0].clips[0]"
clip1="timeline_panel.item.lanes[0].clips[1]"
words="text_inspector/text_input"
title="text_inspector.item.clip_row.text"
ruler="timeline_panel.item.ruler"
checked=$home/checked.morvane
start_run words --size 1600x1000 <<EOF
wait launch_screen/recent_list/name[0].text == trip 30000
click launch_screen/recent_list/name[0]
wait EditorStore.project_name == trip 30000
# 1. Each title selected in turn and its box touched.
locate $clip0@10,10 30000
wait $title ~ One 30000
locate $words 30000
wait $words.activeFocus == true 30000
wait-file $out/end-1 60000
locate $clip1@10,10 30000
wait $title ~ Two 30000
wait $words.activeFocus == false 30000
locate $words 30000
wait $words.activeFocus == true 30000
wait-file $out/end-2 60000
locate $ruler@150,10 30000
wait $words.activeFocus == false 30000
# What the worker holds, after every request the clicks could have sent.
answer-save $checked
key Ctrl+Shift+S
wait EditorStore.project_name == checked 30000
wait EditorStore.dirty == false 30000
wait-file $out/checked-1 60000
# 2. "Hi" and Tab in the first title's box.
locate $clip0@10,10 30000
wait $title ~ One 30000
locate $words 30000
wait $words.activeFocus == true 30000
wait $title == Hi 30000
wait $words.activeFocus == false 30000
key Ctrl+S
wait EditorStore.dirty == false 30000
wait-file $out/checked-2 60000
quit
wait AppState.close_pending == true 30000
quit
EOF

focus_window >/dev/null
click "$clip0"
click "$words"
at end-1
xdotool key --clearmodifiers End
done_with end-1
click "$clip1"
click "$words" 2
at end-2
xdotool key --clearmodifiers End
done_with end-2
click "$ruler"
at checked-1
[ "$(titles "$checked")" = "$before" ] ||
  fail "the saved titles are $(titles "$checked"), not $before"
echo "two titles selected in turn and touched: their words are as before"
done_with checked-1

click "$clip0" 2
click "$words" 3
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "Hi"
xdotool key --clearmodifiers Tab
at checked-2
expected=$(python3 -c 'import json, sys; print(json.dumps(["Hi"] + json.loads(sys.argv[1])[1:]))' "$before")
[ "$(titles "$checked")" = "$expected" ] ||
  fail "the saved titles are $(titles "$checked"), not $expected"
echo "Tab applied \"Hi\" and left the box"
done_with checked-2

finish_run
echo "title words passed: only typed words were applied, and Tab left the box"
