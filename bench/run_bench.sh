#!/bin/sh
# Generates the reference clip (1080p30 H.264 by x264, GOP 250, 3 B-frames,
# 60 s) into the build folder once, then walks it with `qdvtool bench` and
# prints the figures as JSON.
#   bench/run_bench.sh [BUILD_DIR] [qdvtool bench options...]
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
"$tool" info "$clip" >&2
"$tool" bench "$clip" "$@"
