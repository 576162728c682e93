#!/usr/bin/env bash
# The program's own file panels and question window, used through the X
# server as a person would (xdotool's pointer and keys), under a fresh home
# directory, started in another working directory: Settings from the launch
# screen's application menu, a new project, Import (the panel appears over
# the main window in the home directory: a path typed relative to it and
# Return accept it, the media reaches the library), a second Import (it
# starts in the folder the first picked from: a bare file name is enough),
# File -> Save As (it starts in the home directory, not where media was
# imported; a typed name without extension saves NAME.morvane), File -> Open
# (it starts where Save As saved; another project opens); then a crash with
# unsaved work and the next start's recovery question, answered with Return. The main window keeps the
# window manager's frame, has the program's icon and, with the editor shown,
# a minimum size. The program's script mode
# only reports where its buttons are and waits for what each step must
# change; it answers nothing. Any QML load warning fails the test. Run it
# under xvfb-run (CTest does).
#
# Usage: panels_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"
source "$(dirname "$0")/x_pointer.sh"
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under xvfb-run"; exit 1; }

pid=""
cleanup() {
  if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT
export SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb
mkdir -p "$home/.morvane"
# Autosave at the shortest interval, so the crash below need not wait long.
printf '[general]\nautosave_interval_secs = 5\n' >"$home/.morvane/config.toml"

media=$home/media
mkdir -p "$media" "$home/projects"
ffmpeg -v error -f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -c:v libx264 -pix_fmt yuv420p "$media/clip.mp4"
ffmpeg -v error -f lavfi -i sine=frequency=440:duration=1 "$media/tone.wav"
# The panels must not start in the working directory, which holds no media
# and no projects.
workdir=$out/workdir
mkdir -p "$workdir"

# Starts the program on a script read from standard input.
start() {
  local name=$1
  cat >"$out/$name.script"
  log=$out/$name.log
  (cd "$workdir" && exec "$program" --script "$out/$name.script") >"$log" 2>&1 &
  pid=$!
}

# Waits until the script has begun the step written as $1, that is until
# every step before it is done.
reached() {
  for _ in $(seq 600); do
    sed -n 's/^script: line [0-9]*: //p' "$log" | grep -xF -- "$1" >/dev/null && return
    kill -0 "$pid" 2>/dev/null || fail "the program ended before the step \"$1\""
    sleep 0.1
  done
  fail "the script never reached the step \"$1\""
}

main_window() { { xdotool search --onlyvisible --name '^Morvane$' 2>/dev/null || true; } | head -n1; }

# Waits for a visible window titled exactly $1 (a pattern), checks that it belongs to the
# main window and lies over it, and gives it the keyboard.
panel() {
  local title=$1 wid="" owner
  for _ in $(seq 600); do
    wid=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n1 || true)
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for \"$title\""
    sleep 0.1
  done
  [ -n "$wid" ] || fail "no \"$title\" window appeared"
  owner=$(xprop -id "$wid" WM_TRANSIENT_FOR | grep -o '0x[0-9a-f]*' || true)
  [ -n "$owner" ] && [ "$((owner))" -eq "$(main_window)" ] ||
    fail "\"$title\" does not belong to the main window (transient for '${owner}')"
  python3 - "$wid" "$(main_window)" "$title" <<'PY'
import re, subprocess, sys
def frame(wid):
    text = subprocess.run(["xwininfo", "-id", wid], check=True, capture_output=True, text=True).stdout
    get = lambda key: int(re.search(key + r":\s+(-?\d+)", text).group(1))
    return get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height")
px, py, pw, ph = frame(sys.argv[1])
mx, my, mw, mh = frame(sys.argv[2])
if not (mx <= px and my <= py and px + pw <= mx + mw and py + ph <= my + mh):
    sys.exit(f'"{sys.argv[3]}" at {px},{py} {pw}x{ph} is not over the main window at {mx},{my} {mw}x{mh}')
if abs((px + pw / 2) - (mx + mw / 2)) > 2 or abs((py + ph / 2) - (my + mh / 2)) > 2:
    sys.exit(f'"{sys.argv[3]}" at {px},{py} {pw}x{ph} is not centred on the main window at {mx},{my} {mw}x{mh}')
PY
  xdotool mousemove --sync --window "$wid" 40 40
  xdotool windowfocus --sync "$wid"
  sleep 0.3
}

# What the main window asks of the window system: the window manager's
# frame (no Motif hint turning decorations off) and the program's icon.
window_requests() {
  local wid="" decorations
  for _ in $(seq 600); do
    wid=$(main_window)
    [ -n "$wid" ] && break
    sleep 0.1
  done
  [ -n "$wid" ] || fail "no main window"
  decorations=$(xprop -id "$wid" _MOTIF_WM_HINTS | grep -o '0x[0-9a-f]*' | sed -n 3p || true)
  if [ -n "$decorations" ] && [ "$((decorations))" -eq 0 ]; then fail "the main window asks for no frame"; fi
  xprop -id "$wid" -notype -len 8 _NET_WM_ICON | grep "Icon (512 x 512)" >/dev/null || fail "the main window has no icon"
}

# The editor's least size, asked of the window system once the editor shows.
editor_minimum_size() {
  xprop -id "$(main_window)" WM_NORMAL_HINTS | grep -E >/dev/null "minimum size: 1[0-9]{3} by [5-9][0-9]{2}" ||
    fail "the editor's window has no minimum size: $(xprop -id "$(main_window)" WM_NORMAL_HINTS)"
}

# Types a path into the focused panel and accepts it.
answer() {
  xdotool type --delay 15 "$1"
  sleep 0.3
  xdotool key Return
}

ended() {
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "the program exited with $status"
  if grep -E "is not installed|qrc:/|QQmlComponent|module .* not found" "$log" >"$out/qml_warnings.txt"; then
    cat "$out/qml_warnings.txt"
    fail "QML warnings in the log"
  fi
}

# 1. Import, Save As and Open through the panels.
start panels <<EOF
desktop-panels
locate application_menu_bar@30,20 60000
locate settings_item 60000
wait AppState.settings_open == true 30000
wait AppState.settings_open == false 30000
locate launch_screen/new_card 60000
wait AppState.close_pending == false 30000
locate library_panel/import_button 60000
wait EditorStore.project.media.length == 1 60000
locate library_panel/import_button 60000
wait EditorStore.project.media.length == 2 60000
shot $out/01_imported.png
locate file_button 60000
locate save_as_item 60000
wait EditorStore.has_path == true 60000
wait EditorStore.dirty == false 30000
shot $out/02_saved.png
locate file_button 60000
locate open_item 60000
wait EditorStore.project_name == other 60000
shot $out/03_opened.png
EOF
window_requests
# Settings from the launch screen, through the application menu.
click application_menu_bar
click settings_item
# The dialog is open once the script waits for it to close.
reached "wait AppState.settings_open == false 30000"
xdotool key Escape
click launch_screen/new_card
position library_panel/import_button >/dev/null
editor_minimum_size
# Each panel is answered with a path relative to the folder it should start
# in; from any other folder the name would not be found (or, for Save As,
# the project would be saved elsewhere).
click library_panel/import_button 1
panel Open
import -window root "$out/panel_open.png" 2>/dev/null || true
answer "media/clip.mp4"
click library_panel/import_button 2
panel Open
import -window root "$out/panel_open_again.png" 2>/dev/null || true
answer "tone.wav"
click file_button 1
click save_as_item
panel "Save As"
import -window root "$out/panel_save_as.png" 2>/dev/null || true
answer "projects/saved"
saved=$home/projects/saved.morvane
for _ in $(seq 600); do [ -s "$saved" ] && break; sleep 0.1; done
[ -s "$saved" ] || fail "Save As wrote no projects/saved.morvane in the home directory"
grep -q "clip.mp4" "$saved" || fail "the saved project does not hold the imported media"
grep -q "tone.wav" "$saved" || fail "the saved project does not hold the second import"
cp "$saved" "$home/projects/other.morvane"
click file_button 2
click open_item
panel Open
answer "other.morvane"
ended
[ -z "$(ls -A "$workdir")" ] || fail "a panel wrote into the working directory: $(ls -A "$workdir")"
echo "import, save as and open through the panels: ok"

# 2. Unsaved work at a crash, offered by the real question at the next start.
start crash <<EOF
desktop-panels
locate launch_screen/new_card 60000
wait AppState.close_pending == false 30000
locate library_panel/import_button 60000
wait EditorStore.project.media.length == 1 60000
sleep 60000
EOF
click launch_screen/new_card
click library_panel/import_button
panel Open
answer "$media/clip.mp4"
slots=$home/.local/share/Morvane/autosave
# A slot counts once its copy is written: its description claims the name
# first.
slot_written() {
  local meta
  for meta in "$slots"/*.morvane.meta.json; do
    [ -f "${meta%.meta.json}" ] && return 0
  done
  return 1
}
for _ in $(seq 600); do
  slot_written && break
  sleep 0.1
done
slot_written || fail "no autosave slot after the import"
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
pid=""

start recover <<EOF
desktop-panels
wait EditorStore.project.media.length == 1 60000
shot $out/04_recovered.png
EOF
panel "Restore unsaved work\\?"
import -window root "$out/question.png" 2>/dev/null || true
xdotool key Return
ended
echo "the recovery question over the main window, answered with Return: ok"
