#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Random jumps of `qdvtool bench` beside mpv's exact seeks (mpv_jumps.lua)
# and FFMS2's frame access (ffms2_jumps, built into BUILD_DIR/bench once), to
# the same frames (the bench's own, fixed seed), 200 ms apart, on the cores
# this runs on. The peers run with each frame-thread count of PEER_THREADS
# (default: the process's CPUs plus one, as both choose by themselves, and
# twice the CPUs, as QDV plays with). Prints one JSON line per run.
#   bench/peers/jumps.sh [BUILD_DIR] CLIP [JUMPS=10]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
clip=$2
jumps=${3:-10}
tool=$build/tools/qdvtool/qdvtool
if [ ! -x "$tool" ]; then
    echo "jumps.sh: no qdvtool in $build (build it first)" >&2
    exit 1
fi
cpus=$(nproc)
twice=$((2 * cpus > 12 ? 12 : 2 * cpus))
threads=${PEER_THREADS:-"$((cpus + 1)) $twice"}
name=$(basename "$clip")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Read once first, so that no run, QDV's coming first, pays for reading the
# file from the disk where the peers then find it in the page cache.
cat "$clip" >/dev/null
QDV_BENCH_TRACE=1 "$tool" bench "$clip" --jumps "$jumps" --steps 1 --play 1 \
    >"$out/qdv.json" 2>"$out/qdv.trace"
targets=$(awk '/^jump / { printf "%s ", $2 }' "$out/qdv.trace")
python3 - "$out/qdv.json" "$name" "$cpus" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["random"]
print(json.dumps({"clip": sys.argv[2], "cpus": int(sys.argv[3]), "peer": "qdv",
                  "median_ms": r["median_ms"], "max_ms": r["max_ms"],
                  "pictures_decoded_median": r["pictures_decoded_median"],
                  "frames_from_start_median": r["frames_from_start_median"],
                  "per_jump": json.load(open(sys.argv[1]))["per_jump"]}))
PY

fps=$(ffprobe -v error -select_streams v:0 -show_entries stream=avg_frame_rate -of csv=p=0 "$clip" \
    | awk -F/ '{ printf "%.6f", $2 ? $1 / $2 : $1 }')
ffms=$build/bench/ffms2_jumps
# Built again when its source is newer than the build.
if { [ ! -x "$ffms" ] || [ -n "$(find "$here/ffms2_jumps.cpp" -newer "$ffms")" ]; } && pkg-config --exists ffms2; then
    mkdir -p "$build/bench"
    c++ -O2 -std=c++17 -o "$ffms" "$here/ffms2_jumps.cpp" $(pkg-config --cflags --libs ffms2)
fi
for t in $threads; do
    if command -v mpv >/dev/null 2>&1; then
        mpv --no-config --vo=null --ao=null --vd-lavc-threads="$t" --hr-seek=yes \
            --script="$here/mpv_jumps.lua" \
            --script-opts="mpv_jumps-fps=$fps,mpv_jumps-frames=$(echo $targets | tr ' ' '+'),mpv_jumps-out=$out/mpv.json" \
            "$clip" >/dev/null 2>&1
        sed "s/^{/{\"clip\": \"$name\", \"cpus\": $cpus, \"threads\": $t, /" "$out/mpv.json"
    fi
    if [ -x "$ffms" ]; then
        # shellcheck disable=SC2086 # the targets are separate arguments
        "$ffms" "$clip" "$t" $targets | sed "s/^{/{\"clip\": \"$name\", \"cpus\": $cpus, /"
    fi
done
