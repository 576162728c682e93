#!/usr/bin/env bash
# The preview shows the assistant's edit once it is applied, in the real
# program: a title under the playhead, whose words the assistant (a loopback
# chat server) replaces. The preview's frame before and after the apply are
# saved once each is the frame for the project as last shown, and they
# differ. Run it under xvfb-run (CTest does).
#
# Usage: agent_preview_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"
source "$(dirname "$0")/kept_work.sh"
source "$(dirname "$0")/chat_provider.sh"

# The assistant's provider: a loopback server whose first reply replaces
# the words of the saved project's title and whose reply to the tool's
# result ends the turn.
start_chat_provider --retitle "$trip" WWWWWWWW

title="text_inspector.item.clip_row.text"
# The title starts where it was dropped; the playhead is put inside it.
run agent_preview --size 1600x1000 <<EOF
answer-save $trip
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
wait $title == Title 30000
click timeline_panel.item.ruler@150,10
wait TimelineStore.playhead > 0 30000
wait-preview 30000
save PreviewStore.frame $out/before.png
wait AgentStore.configured == true 30000
click prompt_input
type "Change the title"
click send_button
wait AgentStore.has_plan == true 30000
click apply_button
wait $title == WWWWWWWW 30000
wait AgentStore.busy == false 30000
wait-preview 30000
save PreviewStore.frame $out/after.png
key Ctrl+S
wait EditorStore.dirty == false 30000
quit
wait AppState.close_pending == true 30000
quit
EOF

[ -s "$out/before.png" ] && [ -s "$out/after.png" ] || fail "the preview's frames were not saved"
! cmp -s "$out/before.png" "$out/after.png" || fail "the preview still shows the title's old words"
echo "agent preview passed: the applied edit's frame was shown"
