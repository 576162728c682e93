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
