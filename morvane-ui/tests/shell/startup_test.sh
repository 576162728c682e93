#!/usr/bin/env bash
# Prints the help and the version without a display. Then starts the
# program under a fresh home directory without a settings file
# and lets it render one frame (--screenshot). Checks that the start-up steps
# ran in their order, that the defaults were applied (autosave every 30 s,
# the dark blue theme) and that no settings file was written.
# Usage: startup_test.sh PROGRAM
set -euo pipefail
program=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
export HOME=$home
export XDG_RUNTIME_DIR=$home/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy SPDLOG_LEVEL=debug

# The help and the version need no display: without one a window-system
# connection would abort the program.
for option in --help --version; do
  if ! text=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$option" 2>&1); then
    echo "$text"
    echo "$option failed without a display"
    exit 1
  fi
  case $option in
    --help) expected="--screenshot <file>" ;;
    --version) expected="Morvane [0-9]" ;;
  esac
  echo "$text" | grep -q -e "$expected" || { echo "$text"; echo "$option printed no '$expected'"; exit 1; }
done

log=$home/log
if ! timeout 120 "$program" --screenshot "$home/shot.png" >"$log" 2>&1; then
  cat "$log"
  echo "the program failed"
  exit 1
fi

steps=(
  "media workers spawned"
  "audio system started"
  "settings loaded"
  "preview worker spawned (empty session)"
  "agent worker spawned"
  "editing handlers installed"
  "autosave timer applied"
  "handlers installed"
  "event loop running"
  "shut down"
)
last=0
for step in "${steps[@]}"; do
  line=$(grep -n -F -- "morvane_ui::app: $step" "$log" | head -n1 | cut -d: -f1)
  if [ -z "$line" ] || [ "$line" -le "$last" ]; then
    cat "$log"
    echo "start-up step out of order or missing: $step"
    exit 1
  fi
  last=$line
done

grep -q "settings loaded autosave_enabled=true autosave_interval_secs=30 theme=2" "$log" ||
  { cat "$log"; echo "defaults not applied"; exit 1; }
grep -q "autosave timer applied running=true interval_ms=30000" "$log" ||
  { cat "$log"; echo "autosave timer not running every 30 s"; exit 1; }
if find "$home" -name 'config.toml' | grep -q .; then
  echo "a settings file was written"
  exit 1
fi
[ -s "$home/shot.png" ] || { echo "no screenshot"; exit 1; }
echo "start-up ok"
