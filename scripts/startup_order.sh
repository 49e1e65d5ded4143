#!/usr/bin/env bash
# Writes runner/app/startup_order.txt: the runner's functions that run from its start to the test
# game's first frame. The runner's link places them side by side, so a start touches few code pages
# (placed where the compiler left them, the functions a start runs were spread over almost every
# page). A function the list misses still runs, only from a page of its own; run this again when much
# of the start-up code has moved. Needs valgrind and a built tree (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tools/zvpack/zvpack" -o "$work/data.win" -content content/testgame >/dev/null
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy valgrind --tool=callgrind --callgrind-out-file="$work/calls" \
  --compress-strings=no --demangle=no "$build/runner/app/zorvant" -game "$work/data.win" \
  -screenshot "$work/shot.png" -screenshotframes 1 >/dev/null 2>&1
# Every function of the runner's own program that the run spent instructions in, by its link name
# (code the profiler knows by no name, "0x..." or "(below main)", is left out).
awk '/^ob=/ { ob = substr($0, 4) }
     /^fn=/ { fn = substr($0, 4); if (ob ~ /\/runner\/app\/zorvant$/ && fn !~ /^(0x|\()/) print fn }' "$work/calls" |
  sort -u > runner/app/startup_order.txt
echo "startup_order: $(wc -l < runner/app/startup_order.txt) functions"
