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
$(new_titled_project "$trip")
click timeline_panel.item.ruler@150,10
wait TimelineStore.playhead > 0 30000
wait-preview 30000
save PreviewStore.frame $out/before.png
$(apply_assistant_plan)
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
