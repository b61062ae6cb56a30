#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Generates the reference clip (1080p30 H.264 by x264, GOP 250, 3 B-frames,
# 60 s) and a 4K clip (3840x2160, 30 fps, 20 s, x264 veryfast, GOP 120,
# 2 B-frames) into the build folder once, then walks each with `qdvtool bench`
# on all cores and on two and prints the figures as JSON, each beside the
# decoder's own pace on the same frames. Where the program's benchmarks are built, it
# then holds ">" and "<" on the clip with bench_hold at 1 and 33 ms, on all
# cores and on two (QDV_BENCH_TWO_CORES, a taskset core list, default 0,1).
#   bench/run_bench.sh [BUILD_DIR] [qdvtool bench options...]
# QDV_BENCH_HOLD_SECONDS (default 15) sets the length of each hold; 0 skips them.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-media}
[ $# -gt 0 ] && shift
tool=$build/tools/qdvtool/qdvtool
clip=$build/bench/reference_1080p30.mp4

if [ ! -x "$tool" ]; then
    echo "run_bench.sh: no qdvtool in $build (build it first)" >&2
    exit 1
fi
mkdir -p "$build/bench"
if [ ! -s "$clip" ]; then
    echo "run_bench.sh: generating the reference clip (once)..." >&2
    ffmpeg -nostdin -hide_banner -loglevel error -y \
        -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=60 \
        -c:v libx264 -preset medium -g 250 -keyint_min 250 -bf 3 -x264-params scenecut=0:b-adapt=0 \
        -pix_fmt yuv420p -f mp4 "$clip.tmp"
    mv "$clip.tmp" "$clip"
fi
clip4k=$build/bench/clip_4k30.mp4
if [ ! -s "$clip4k" ]; then
    echo "run_bench.sh: generating the 4K clip (once)..." >&2
    ffmpeg -nostdin -hide_banner -loglevel error -y \
        -f lavfi -i testsrc2=size=3840x2160:rate=30:duration=20 \
        -c:v libx264 -preset veryfast -g 120 -bf 2 -pix_fmt yuv420p -f mp4 "$clip4k.tmp"
    mv "$clip4k.tmp" "$clip4k"
fi
"$tool" info "$clip" >&2
for movie in "$clip" "$clip4k"; do
    for cores in all "${QDV_BENCH_TWO_CORES:-0,1}"; do
        printf '{"clip": "%s", "cores": "%s", "bench": ' "$(basename "$movie")" "$cores"
        if [ "$cores" = all ]; then
            "$tool" bench "$movie" "$@"
        else
            taskset -c "$cores" "$tool" bench "$movie" "$@"
        fi | tr -d '\n'
        echo '}'
    done
done

hold=$build/bench/controller/bench_hold
seconds=${QDV_BENCH_HOLD_SECONDS:-15}
if [ -x "$hold" ] && [ "$seconds" != 0 ]; then
    # Without a display the windows run offscreen; painting happens all the same.
    [ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
    for cores in all "${QDV_BENCH_TWO_CORES:-0,1}"; do
        for ms in 1 33; do
            for dir in fwd back; do
                printf '{"cores": "%s", "hold": ' "$cores"
                if [ "$cores" = all ]; then
                    "$hold" "$clip" "$dir" "$seconds" "$ms" 2>/dev/null
                else
                    taskset -c "$cores" "$hold" "$clip" "$dir" "$seconds" "$ms" 2>/dev/null
                fi | tr -d '\n'
                echo '}'
            done
        done
    done
fi
