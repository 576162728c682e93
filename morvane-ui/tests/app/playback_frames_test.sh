#!/usr/bin/env bash
# Playback draws every tick in order, in the real program with real input: a
# 6 s clip with sound on the timeline, played with Space pressed through the
# X server (xdotool), paused with Space after a second and resumed with
# Space, SDL's disk driver standing in for a sound card (it paces its writes
# like one). The program logs each frame the window put on screen
# during playback with what the playback clock said at that moment, and
# every frame it could not draw in time with the reason.
#
# What is drawn is judged against the clock, never against this machine's
# speed:
# - the ticks drawn strictly increase, from the first after the start to
#   near the end, across the pause, and the device never starved, neither
#   at the start nor at the resume;
# - no frame reached the screen more than a tick before its moment;
# - every tick not drawn was dropped for a reason the program logged as it
#   happened: its request was overtaken by a newer one before the worker
#   came to it, its frame was replaced before the window drew, or the
#   playback step came late (the interface held up) and stepped over it.
#   A step on time never skips a tick, so a clock that moves in steps (the
#   sound device's buffers) fails here on any machine, while a busy machine
#   that drops frames evenly passes.
# Run it under xvfb-run (CTest does).
#
# Usage: playback_frames_test.sh PROGRAM OUT_DIR
source "$(dirname "$0")/program_test_start.sh"
source "$(dirname "$0")/script_run.sh"
source "$(dirname "$0")/x_keys.sh"
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under xvfb-run"; exit 1; }
end_started_program_on_exit

export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$home/sound.raw
export SPDLOG_LEVEL=info,morvane_ui::playback=debug,morvane_ui::preview_worker=debug,morvane_ui::audio=debug
mkdir -p "$home/.morvane"
printf '[general]\nautosave_enabled = false\n' >"$home/.morvane/config.toml"

media=$home/media
mkdir -p "$media"
ffmpeg -v error -f lavfi -i testsrc2=size=320x180:rate=30:duration=6 \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=6" -c:v libx264 -qp 0 -pix_fmt yuv420p -c:a aac \
  -shortest "$media/clip.mp4"

start_run play <<EOF
wait launch_screen/new_card.visible == true
click launch_screen/new_card
wait main_editor_view.visible == true
wait AppState.close_pending == false
answer-open $media/clip.mp4
click library_panel/import_button
wait EditorStore.project.media.length == 1
drag media_grid/touch_area[0] timeline_panel.item.lanes_box@20,40
wait EditorStore.project.sequence.tracks[0].clips.length == 1
key Escape
key Home
wait TimelineStore.playhead == 0
wait-preview 30000
wait-file $out/play 120000
wait TimelineStore.playhead >= 24 30000
wait-file $out/pause 120000
wait TimelineStore.playing == false 30000
wait-file $out/resume 120000
# Played to the end, where playback stops by itself.
wait TimelineStore.playhead >= 140 120000
wait TimelineStore.playing == false 30000
quit
wait AppState.close_pending == true 30000
quit
EOF

# space STEP: Space pressed in the program's window at STEP.
space() {
  at "$1"
  focus_window >/dev/null
  xdotool key --clearmodifiers space
  done_with "$1"
}
space play
space pause
space resume
finish_run

# The fields of the log's lines with MESSAGE, one line each: KEY=VALUE ...
lines_of() { grep -F " $1 " "$log" | sed -n 's/.* \(tick=.*\|from=.*\|presented=.*\)$/\1/p' || true; }
field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p"; }

grep -q "playback started tick=0 rate_num=1" "$log" || fail "Space did not start playback from the start"
[ "$(grep -c "playback started" "$log")" -eq 2 ] || fail "playback did not start once and resume once"
resumed=$(grep -F "playback started" "$log" | tail -n1 | field tick)
[ "$resumed" -ge 24 ] || fail "playback resumed from tick $resumed, not where it was paused"
[ "$(grep -c "playback stopped" "$log")" -eq 2 ] || fail "playback did not pause and stop at the end"
underruns=$( (grep -F "device starved" "$log" || true) | tail -n1 | field underruns)
[ -z "$underruns" ] || fail "the sound device starved ($underruns buffers)"

presented=$out/presented.txt
lines_of "preview frame presented" >"$presented"
ticks=$(field tick <"$presented")
[ -n "$ticks" ] || fail "no frame was presented during playback"
dropped=$( (lines_of "preview request superseded" && lines_of "preview frame replaced before drawn") | field tick | sort -n -u)
stepped=$(lines_of "playback stepped over ticks")
# A start's own tick is on screen already (the paused frame at a resume).
started=$(grep -F "playback started" "$log" | field tick)

verdict=$(
  awk -v dropped="$dropped" -v stepped="$stepped" -v started="$started" '
    BEGIN {
      n = split(dropped, d, "\n")
      for (i = 1; i <= n; ++i) if (d[i] != "") why[d[i]] = "dropped"
      n = split(started, b, "\n")
      for (i = 1; i <= n; ++i) if (b[i] != "") shown_before[b[i]] = 1
      m = split(stepped, s, "\n")
      for (i = 1; i <= m; ++i) {
        if (s[i] == "") continue
        split(s[i], f, " ")
        for (j in f) { split(f[j], kv, "="); v[kv[1]] = kv[2] }
        # The clock runs at most twice as fast while it catches up, and the
        # lead moves by 2 ms a frame at most.
        if (2 * v["since_step_us"] + 2000 < v["tick_us"] + 0) {
          print "a step on time stepped over ticks " v["from"] " to " v["to"]; exit 1
        }
        for (t = v["from"] + 1; t < v["to"]; ++t) why[t] = "stepped"
      }
    }
    {
      for (j = 1; j <= NF; ++j) { split($j, kv, "="); f[kv[1]] = kv[2] }
      tick = f["tick"] + 0; clock = f["clock_tick"] + 0
      if (NR > 1 && tick <= last) { print "tick " tick " drawn after tick " last; exit 1 }
      if (clock < tick - 1) { print "tick " tick " drawn while the clock said " clock; exit 1 }
      from = NR == 1 ? 0 : last
      for (t = from + 1; t < tick; ++t) {
        if (t in shown_before) continue
        if (!(t in why)) { print "tick " t " was never drawn and nothing dropped it"; exit 1 }
        ++drops
      }
      if (f["late"] == "true") ++late
      last = tick; ++shown
    }
    END {
      if (shown == 0) exit 1
      if (last < 140) { print "playback drew up to tick " last " only"; exit 1 }
      print "drew " shown " ticks in order up to " last ", " drops + 0 " dropped for a logged reason, " late + 0 " late"
    }' "$presented"
) || fail "${verdict:-the presented frames could not be read}"
echo "playback frames passed: $verdict"
