#!/usr/bin/env bash
# The performance figures side by side in one run: time from start to the
# launch screen, projection and publish of a 500-clip project, the
# timeline's frame time while it scrolls and zooms, preview playback frames
# per second, the export of the scripted session's project against melt, and
# the export of five 1080p compositions against melt and a plain ffmpeg
# transcode. Runs every benchmark on the given cores, one after the other,
# and prints one Markdown table of the results (each benchmark's own output
# goes to LOG_DIR, a temporary directory unless set).
#
# Given a second build (an older version of the program), it runs each
# benchmark on the older build and then on the newer one before going on to
# the next benchmark, so both see the same load, and the table has a column
# for each.
#
# Usage: bench/figures.sh [BUILD_DIR [OLD_BUILD_DIR]]
#   BUILD_DIR      a build configured with -DMORVANE_BENCHMARKS=ON and built
#                  (default build/release); the targets are morvane,
#                  startup_bench, projection_bench, publish_bench,
#                  timeline_scroll_bench, preview_playback_bench,
#                  session_export_bench and export_bench.
#   OLD_BUILD_DIR  the same targets built from the version to compare with
#   CORES          the CPUs the benchmarks run on (taskset list, default 0,1)
#   ROUNDS         runs of the timeline and playback benchmarks, the builds
#                  taking turns; their figures are the medians (default 1)
#   EXPORT_ROUNDS  rounds of the 1080p export benchmark (default 1)
#   LOG_DIR        where each benchmark's output is kept
# Needs xvfb-run, Mesa's OpenGL and Vulkan (lavapipe will do), ffmpeg and melt.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
old_build=${2:-}
cores=${CORES:-0,1}
rounds=${ROUNDS:-1}
export_rounds=${EXPORT_ROUNDS:-1}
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
  preview/preview_playback_bench session/session_export_bench export/export_bench)
# The builds measured, older first; a log is named after its build's tag.
tags=(new)
declare -A dirs=([new]=$build)
if [ -n "$old_build" ]; then
  tags=(old new)
  dirs[old]=$old_build
fi
for tag in "${tags[@]}"; do
  for bench in "${benches[@]}"; do
    if [ ! -x "${dirs[$tag]}/bench/$bench" ]; then
      echo "figures: ${dirs[$tag]}/bench/$bench is missing; build with -DMORVANE_BENCHMARKS=ON" >&2
      exit 1
    fi
  done
done

# Runs one benchmark on the cores, its output to LOG_DIR/NAME.log.
measure() {
  local name=$1
  shift
  echo "figures: $name ($*)" >&2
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
# Each benchmark on every build before the next benchmark.
for tag in "${tags[@]}"; do measure "$tag-startup" "${display[@]}" "${dirs[$tag]}/bench/startup/startup_bench" 5; done
for tag in "${tags[@]}"; do measure "$tag-projection" "${dirs[$tag]}/bench/projection_bench" --benchmark_min_time=1; done
for tag in "${tags[@]}"; do measure "$tag-publish" "${display[@]}" "${dirs[$tag]}/bench/publish/publish_bench" 10; done
# The timeline and playback move most with the host: each runs ROUNDS
# times, the builds taking turns.
for round in $(seq "$rounds"); do
  for tag in "${tags[@]}"; do
    measure "$tag-timeline-$round" "${display[@]}" "${dirs[$tag]}/bench/timeline/timeline_scroll_bench"
  done
done
for round in $(seq "$rounds"); do
  for tag in "${tags[@]}"; do
    measure "$tag-preview-$round" "${dirs[$tag]}/bench/preview/preview_playback_bench" 10
  done
done
for tag in "${tags[@]}"; do measure "$tag-export" "${dirs[$tag]}/bench/session/session_export_bench" 3; done
for tag in "${tags[@]}"; do measure "$tag-export1080" "${dirs[$tag]}/bench/export/export_bench" "$export_rounds"; done

# One value from a log: the first line matching the pattern, field N
# counted from the end (0 is the last).
pick() {
  awk -v pattern="$2" -v back="$3" '$0 ~ pattern { print $(NF - back); exit }' "$logs/$1.log"
}

# The median over the rounds of one value: log base name, then as pick.
median() {
  local round
  for round in $(seq "$rounds"); do pick "$1-$round" "$2" "$3"; done | tr -d '()' |
    sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# The figures of one build, in the table's row order, one per line.
figures() {
  local t=$1
  pick "$t-startup" '^med ' 1
  pick "$t-startup" '^med ' 2
  awk '/^BM_ProjectToUi/ { print $2; exit }' "$logs/$t-projection.log"
  pick "$t-publish" '^publish to frame shown' 2
  pick "$t-publish" '^publish to frame shown' 1
  pick "$t-publish" '^worker publish' 2
  pick "$t-publish" '^rows and stores' 2
  median "$t-timeline" '^scroll, 500 clips' 4
  median "$t-timeline" '^scroll, 500 clips' 2
  median "$t-timeline" '^scroll, no clips' 3
  median "$t-timeline" '^zoom, 500 clips' 4
  median "$t-timeline" '^zoom, 500 clips' 2
  median "$t-preview" '^delivered ' 1
  median "$t-preview" '^shown ' 1
  # The dropped steps as "count (share %)", each the median.
  echo "$(median "$t-preview" 'dropped' 2) ($(median "$t-preview" 'dropped' 1) %)"
  pick "$t-export" '^ours ' 1
  pick "$t-export" '^ours ' 0
  pick "$t-export" '^melt ' 1
  pick "$t-export" '^ours/melt' 0
  # The 1080p compositions: ours s, ours/melt and ours/plain of each.
  local name
  for name in crossfade wipe_slide pip blur uhd; do
    awk -v name="$name" '$1 == name && NF >= 6 && $2 ~ /^[0-9.]+$/ { print $2; print $5; print $6; exit }' \
      "$logs/$t-export1080.log"
  done
}
# Cells of the table, indexed as figures() prints them.
for tag in "${tags[@]}"; do
  mapfile -t "cells_$tag" < <(figures "$tag")
done
cell() { # tag index
  local -n list="cells_$1"
  echo "${list[$2]:-?}"
}

busy=$(($(busy_ticks) - busy_before))
read_own_ticks
own=$((own_now - own_before))
span=$((($(date +%s) - started) * $(getconf CLK_TCK) * $(core_list | wc -l)))
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo
echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on CPUs $cores of $(nproc --all) ($cpu), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Over the run those CPUs were busy $((100 * busy / span)) % of the time; other programs took $((100 * (busy - own) / span)) %"
if [ -n "$old_build" ]; then echo "before: $old_build; after: $build"; fi
echo

# One table row: the label, then a format applied to each build's cells
# (%s placeholders filled from the given indices), then the text beside it.
row() {
  local label=$1 format=$2 beside=$3
  shift 3
  local line="| $label |" tag args index
  for tag in "${tags[@]}"; do
    args=()
    for index in "$@"; do args+=("$(cell "$tag" "$index")"); done
    # shellcheck disable=SC2059  # the format is ours
    line+=" $(printf "$format" "${args[@]}") |"
  done
  echo "$line $beside |"
}
if [ -n "$old_build" ]; then
  echo "| figure | before | after | beside it (after) |"
  echo "|---|---|---|---|"
else
  echo "| figure | measured | beside it |"
  echo "|---|---|---|"
fi
row "start to the launch screen (fresh home, median of 5)" "%s ms" "first frame at $(cell new 1) ms" 0
row "projection of a 500-clip project into rows" "%s ms" "goal under 5 ms" 2
row "publish of an edit of a 500-clip project to the frame shown (p50)" "%s ms (p95 %s ms)" \
  "worker $(cell new 5) ms, interface thread $(cell new 6) ms" 3 4
row "timeline scroll, 500 clips, frame time (mean)" "%s ms (p95 %s ms)" "$(cell new 9) ms with no clips; goal 16.7 ms" 7 8
row "timeline zoom, 500 clips, frame time (mean)" "%s ms (p95 %s ms)" "goal 33 ms" 10 11
row "preview playback, 1080p30 two tracks, delivered" "%s fps, dropped %s" "$(cell new 13) fps shown; goal 30 fps, 1 % dropped" 12 14
row "export of the session's project (273 frames, 320x240)" "%s s (%s fps)" \
  "melt $(cell new 17) s; ours/melt $(cell new 18)" 15 16
labels=("two clips, cross-fade, title" "three clips, a wipe and a slide" "picture-in-picture at 40 %, title"
  "one clip, gaussian blur radius 4" "a 4K source at 1080p")
for c in 0 1 2 3 4; do
  base=$((19 + 3 * c))
  row "1080p export: ${labels[$c]} (ours / plain transcode)" "%s s, %s of plain, %s of melt" "" "$base" $((base + 2)) $((base + 1))
done
