#!/usr/bin/env bash
# The performance figures side by side in one run: time from start to the
# launch screen, projection and publish of a 500-clip project, the
# timeline's frame time while it scrolls and zooms, preview playback frames
# per second, and the export of the scripted session's project against melt.
# Runs every benchmark on the given cores, one after the other, and prints
# one Markdown table of the results (each benchmark's own output goes to
# LOG_DIR, a temporary directory unless set).
#
# Usage: bench/figures.sh [BUILD_DIR]
#   BUILD_DIR  a build configured with -DMORVANE_BENCHMARKS=ON and built
#              (default build/release); the targets are morvane,
#              startup_bench, projection_bench, publish_bench,
#              timeline_scroll_bench, preview_playback_bench and
#              session_export_bench.
#   CORES      the CPUs the benchmarks run on (taskset list, default 0,1)
#   LOG_DIR    where each benchmark's output is kept
# Needs xvfb-run, Mesa's OpenGL and Vulkan (lavapipe will do), ffmpeg and melt.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
cores=${CORES:-0,1}
keep_logs=${LOG_DIR:+yes}
logs=${LOG_DIR:-$(mktemp -d)}
mkdir -p "$logs"
[ -n "$keep_logs" ] || trap 'rm -rf "$logs"' EXIT

export VK_ICD_FILENAMES=${VK_ICD_FILENAMES:-/usr/share/vulkan/icd.d/lvp_icd.x86_64.json}
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=$logs/runtime
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
fi
export QT_QPA_PLATFORM=xcb

benches=(startup/startup_bench projection_bench publish/publish_bench timeline/timeline_scroll_bench
  preview/preview_playback_bench session/session_export_bench)
for bench in "${benches[@]}"; do
  if [ ! -x "$build/bench/$bench" ]; then
    echo "figures: $build/bench/$bench is missing; build with -DMORVANE_BENCHMARKS=ON" >&2
    exit 1
  fi
done

# Runs one benchmark on the cores, its output to LOG_DIR/NAME.log.
measure() {
  local name=$1
  shift
  echo "figures: $name" >&2
  if ! taskset -c "$cores" "$@" >"$logs/$name.log" 2>&1; then
    tail -n 20 "$logs/$name.log" >&2
    echo "figures: $name failed" >&2
    exit 1
  fi
}

# Busy time of the measured cores, in clock ticks, from /proc/stat: what
# other programs took of them is what they were busy beyond our own CPU time.
core_list() {
  local part
  for part in ${cores//,/ }; do
    if [[ $part == *-* ]]; then seq "${part%-*}" "${part#*-}"; else echo "$part"; fi
  done
}
busy_ticks() {
  local total=0 core
  for core in $(core_list); do
    total=$((total + $(awk -v cpu="cpu$core" '$1 == cpu { print $2 + $3 + $4 + $7 + $8 + $9 }' /proc/stat)))
  done
  echo "$total"
}
# Our children's user and system time in clock ticks, into own_now (times
# has to run in this shell, not in a subshell, to see them).
read_own_ticks() {
  times >"$logs/times"
  own_now=$(awk -v hz="$(getconf CLK_TCK)" 'NR == 2 {
    split($1, u, /[ms]/); split($2, s, /[ms]/)
    printf "%d\n", ((u[1] * 60 + u[2]) + (s[1] * 60 + s[2])) * hz }' "$logs/times")
}
busy_before=$(busy_ticks)
read_own_ticks
own_before=$own_now
started=$(date +%s)

display=(xvfb-run -a -s '-screen 0 1920x1080x24')
measure startup "${display[@]}" "$build/bench/startup/startup_bench" 5
measure projection "$build/bench/projection_bench" --benchmark_min_time=1
measure publish "${display[@]}" "$build/bench/publish/publish_bench" 10
measure timeline "${display[@]}" "$build/bench/timeline/timeline_scroll_bench"
measure preview "$build/bench/preview/preview_playback_bench" 10
measure export "$build/bench/session/session_export_bench" 3

# One value from a log: the first line matching the pattern, field N
# counted from the end (0 is the last).
pick() {
  awk -v pattern="$2" -v back="$3" '$0 ~ pattern { print $(NF - back); exit }' "$logs/$1.log"
}

startup_first=$(pick startup '^med ' 2)
startup_launch=$(pick startup '^med ' 1)
projection_ms=$(awk '/^BM_ProjectToUi/ { print $2; exit }' "$logs/projection.log")
publish_worker=$(pick publish '^worker publish' 2)
publish_ui=$(pick publish '^rows and stores' 2)
publish_total=$(pick publish '^publish to frame shown' 2)
publish_total_p95=$(pick publish '^publish to frame shown' 1)
scroll_empty=$(pick timeline '^scroll, no clips' 3)
scroll_mean=$(pick timeline '^scroll, 500 clips' 4)
scroll_p95=$(pick timeline '^scroll, 500 clips' 2)
zoom_mean=$(pick timeline '^zoom, 500 clips' 4)
zoom_p95=$(pick timeline '^zoom, 500 clips' 2)
delivered_fps=$(pick preview '^delivered ' 1)
shown_fps=$(pick preview '^shown ' 1)
dropped=$(awk '/dropped/ { sub(/.*dropped /, ""); print; exit }' "$logs/preview.log")
ours_s=$(pick export '^ours ' 1)
ours_fps=$(pick export '^ours ' 0)
melt_s=$(pick export '^melt ' 1)
melt_fps=$(pick export '^melt ' 0)
ratio=$(pick export '^ours/melt' 0)

busy=$(($(busy_ticks) - busy_before))
read_own_ticks
own=$((own_now - own_before))
span=$((($(date +%s) - started) * $(getconf CLK_TCK) * $(core_list | wc -l)))
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo
echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on CPUs $cores of $(nproc --all) ($cpu), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Over the run those CPUs were busy $((100 * busy / span)) % of the time; other programs took $((100 * (busy - own) / span)) %"
echo
echo "| figure | measured | beside it |"
echo "|---|---|---|"
echo "| start to the launch screen (fresh home, median of 5) | ${startup_launch} ms | first frame at ${startup_first} ms |"
echo "| projection of a 500-clip project into rows | ${projection_ms} ms | goal under 5 ms |"
echo "| publish of an edit of a 500-clip project to the frame shown (p50) | ${publish_total} ms (p95 ${publish_total_p95} ms) | worker ${publish_worker} ms, interface thread ${publish_ui} ms |"
echo "| timeline scroll, 500 clips, frame time (mean) | ${scroll_mean} ms (p95 ${scroll_p95} ms) | ${scroll_empty} ms with no clips |"
echo "| timeline zoom, 500 clips, frame time (mean) | ${zoom_mean} ms (p95 ${zoom_p95} ms) | |"
echo "| preview playback, 1080p30 two tracks, delivered | ${delivered_fps} fps | ${shown_fps} fps shown, dropped ${dropped} |"
echo "| export of the session's project (273 frames, 320x240) | ${ours_s} s (${ours_fps} fps) | melt ${melt_s} s (${melt_fps} fps); ours/melt ${ratio} |"
