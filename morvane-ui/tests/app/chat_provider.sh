# Sourced by the whole-program tests that drive the assistant, after
# program_test_start.sh: start_chat_provider ARGS... starts chat_server.py
# with ARGS after its port and log files, stops it when the test ends, and
# writes the settings that point the program at it.
start_chat_provider() {
  python3 "$(dirname "${BASH_SOURCE[0]}")/chat_server.py" "$home/chat.port" "$out/chat.log" "$@" &
  chat_server=$!
  trap 'kill "$chat_server" 2>/dev/null || true; rm -rf "$home"' EXIT
  while [ ! -s "$home/chat.port" ]; do
    kill -0 "$chat_server" 2>/dev/null || fail "the chat server ended before it listened"
    sleep 0.1
  done
  mkdir -p "$home/.morvane"
  printf '[ai]\nbase_url = "http://127.0.0.1:%s/v1"\nmodel = "loopback"\n' "$(cat "$home/chat.port")" \
    >"$home/.morvane/config.toml"
}

# The script steps that ask the assistant for an edit and apply the plan it
# shows (the provider answers any prompt the same way).
apply_assistant_plan() {
  cat <<STEPS
wait AgentStore.configured == true 30000
click prompt_input
type "Change the title"
click send_button
wait AgentStore.has_plan == true 30000
click apply_button
STEPS
}
