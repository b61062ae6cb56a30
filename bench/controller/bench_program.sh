#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The program's figures on the reference clip: CPU use of the whole program
# idle with the clip open and paused (the 10 ms poll and the display's 100 ms
# timer running), then timed stepping at 1 ms for 10 s.
#   bench/controller/bench_program.sh [BUILD_DIR]
# Needs an X display (DISPLAY), e.g. under xvfb-run.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
clip=$build/bench/reference_1080p30.mp4
[ -s "$clip" ] || sh "$here/../run_bench.sh" "$build" >/dev/null
hz=$(getconf CLK_TCK)

# Idle: open the clip with the real open dialog, then sample /proc for 10 s.
"$build/src/app/qdv" >/dev/null 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do xdotool search --name 'Q D V    \[Controller\]' >/dev/null 2>&1 && break; sleep 0.1; done
ctrl=$(xdotool search --name 'Q D V    \[Controller\]' | head -n 1)
xdotool mousemove --window "$ctrl" 396 24 click 1
for _ in $(seq 100); do xdotool search --name '^open file$' >/dev/null 2>&1 && break; sleep 0.1; done
xdotool windowfocus --sync "$(xdotool search --name '^open file$' | head -n 1)"
xdotool type --delay 2 "$clip"
xdotool key Return
sleep 3
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
t0=$(cpu)
sleep 10
t1=$(cpu)
kill $pid
awk -v a="$t0" -v b="$t1" -v hz="$hz" 'BEGIN { printf "{\"idle_cpu_percent_of_one_core\": %.2f}\n", (b - a) * 100 / hz / 10 }'

"$build/bench/controller/bench_hold" "$clip" timerfwd 10 1
