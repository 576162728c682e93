#!/usr/bin/env bash
# The settings file edited by hand while the real program runs, under a fresh
# home: Settings, opened from the launch screen's application menu, shows the
# edited endpoint and key; closing it with Escape, then opening it again and
# closing it with Done, both without touching anything, leaves the file byte
# for byte as it was, with its time and permissions. The menu is first
# opened through the X server (xdotool), after the edit; the script reports
# where to press and checks what the dialog shows. Then, in a new project,
# the file is broken by hand while the assistant's panel says it is ready:
# hidden and shown again through the title bar's button, the panel says
# why the file does not parse, with the parser's line, and the file is left
# as the user broke it. Run it under xvfb-run (CTest does).
#
# Usage: settings_file_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"
source "$(dirname "$0")/x_pointer.sh"
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under xvfb-run"; exit 1; }

pid=""
cleanup() {
  if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy
config=$home/.morvane/config.toml
mkdir -p "$home/.morvane"
printf '[ai]\nbase_url = "http://127.0.0.1:8080/v1"\nmodel = "old"\n' >"$config"

log=$out/settings.log

cat >"$out/settings.script" <<SCRIPT
wait launch_screen/new_card.visible == true 30000
locate application_menu_bar@30,20 60000
locate settings_item 60000
wait AppState.settings_open == true 30000
wait SettingsBackend.ai_base_url == http://127.0.0.1:9090/v1 60000
wait SettingsBackend.ai_model == qwen3:14b 60000
wait SettingsBackend.ai_api_key == sk-edited 60000
key Escape
wait AppState.settings_open == false 60000
click application_menu_bar@30,20
click settings_item
wait AppState.settings_open == true 60000
wait SettingsBackend.ai_api_key == sk-edited 60000
click settings_dialog/done_button
wait AppState.settings_open == false 60000
click launch_screen/new_card
wait AppState.close_pending == false 60000
wait empty_hint.visible == true 60000
locate title_bar.assistant_button 60000
wait AppState.agent_panel_open == false 60000
locate title_bar.assistant_button 60000
wait AppState.agent_panel_open == true 60000
wait hint_error.text ~ "at line 2" 60000
shot $out/broken_file_panel.png
SCRIPT
"$program" --script "$out/settings.script" >"$log" 2>&1 &
pid=$!

# The program has read the file and shows its window: edit the file by hand,
# as the README invites, with a comment, a key of the user's own and a mode
# that lets the group read it.
position application_menu_bar >/dev/null
cat >"$config" <<'TOML'
# my local server
[ai]
base_url = "http://127.0.0.1:9090/v1"   # moved from 8080
model = 'qwen3:14b'
api_key = "sk-edited"
temperature = 0.2
TOML
chmod 640 "$config"
touch -d "2001-02-03 04:05:06" "$config"
cp -p "$config" "$out/edited.toml"

click application_menu_bar
click settings_item

# Settings is closed and the assistant's panel shows in the new project.
position title_bar.assistant_button >/dev/null
cmp "$config" "$out/edited.toml" || fail "the settings file changed: $(diff "$out/edited.toml" "$config")"
[ "$(stat -c '%a %Y' "$config")" = "$(stat -c '%a %Y' "$out/edited.toml")" ] ||
  fail "the settings file was written: $(stat -c '%a %y' "$config")"
printf '[ai]\nmodel = \n' >"$config"
cp -p "$config" "$out/broken.toml"
click title_bar.assistant_button
click title_bar.assistant_button 2
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "the program exited with $status"
cmp "$config" "$out/broken.toml" || fail "the broken settings file changed: $(diff "$out/broken.toml" "$config")"
echo "settings file passed"
