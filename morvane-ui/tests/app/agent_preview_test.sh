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

# The assistant's provider: a loopback server whose first reply replaces
# the words of the saved project's title and whose reply to the tool's
# result ends the turn.
cat >"$home/chat_server.py" <<'PY'
import http.server, json, sys

port_file, project = sys.argv[1], sys.argv[2]

def event(delta, finish=None):
    choice = {"delta": delta, "index": 0}
    if finish is not None:
        choice["finish_reason"] = finish
    return "data: " + json.dumps({"choices": [choice]}) + "\n\n"

# The clip whose content holds a title's words and style.
def title_id():
    def clips(node):
        if isinstance(node, dict):
            if "id" in node and '"style"' in json.dumps(node.get("content")):
                yield node["id"]
            for value in node.values():
                yield from clips(value)
        elif isinstance(node, list):
            for value in node:
                yield from clips(value)
    return next(clips(json.load(open(project))))

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def do_POST(self):
        body = json.loads(self.rfile.read(int(self.headers.get("Content-Length", "0"))))
        if body["messages"][-1]["role"] == "tool":
            events = [event({"content": "Done."}), event({}, "stop")]
        else:
            arguments = json.dumps({"clip": title_id(), "generator": {"type": "text", "content": "WWWWWWWW"}})
            events = [event({"tool_calls": [{"index": 0, "id": "c1", "type": "function",
                                             "function": {"name": "set_generator", "arguments": arguments}}]}),
                      event({}, "tool_calls")]
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.end_headers()
        for text in events:
            self.wfile.write(text.encode())
        self.wfile.write(b"data: [DONE]\n\n")

    def log_message(self, *args):
        pass

server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(port_file, "w") as f:
    f.write(str(server.server_address[1]))
server.serve_forever()
PY
python3 "$home/chat_server.py" "$home/chat.port" "$trip" &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -rf "$home"' EXIT
for _ in $(seq 100); do [ -s "$home/chat.port" ] && break; sleep 0.1; done
[ -s "$home/chat.port" ] || fail "the chat server did not start"
mkdir -p "$home/.morvane"
printf '[ai]\nbase_url = "http://127.0.0.1:%s/v1"\nmodel = "loopback"\n' "$(cat "$home/chat.port")" \
  >"$home/.morvane/config.toml"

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
