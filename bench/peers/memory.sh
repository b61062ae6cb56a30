#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Peak resident memory of `qdvtool bench` on a 640x360 clip (30 fps, 60 s,
# x264, GOP 250, 3 B-frames; generated into BUILD_DIR/bench once) beside mpv
# seeking exactly and stepping back on the same clip (mpv_walk.lua), both as
# /usr/bin/time -v measures them. Prints one JSON line; mpv's figure is null
# where mpv is not installed.
#   bench/peers/memory.sh [BUILD_DIR] [CLIP]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
tool=$build/tools/qdvtool/qdvtool
if [ ! -x "$tool" ]; then
    echo "memory.sh: no qdvtool in $build (build it first)" >&2
    exit 1
fi
if [ ! -x /usr/bin/time ]; then
    echo "memory.sh: /usr/bin/time is needed (Debian package time)" >&2
    exit 1
fi
mkdir -p "$build/bench"
clip=${2:-$build/bench/clip_360p30.mp4}
if [ ! -s "$clip" ]; then
    echo "memory.sh: generating the 640x360 clip (once)..." >&2
    ffmpeg -nostdin -hide_banner -loglevel error -y \
        -f lavfi -i testsrc2=size=640x360:rate=30:duration=60 \
        -c:v libx264 -preset medium -g 250 -keyint_min 250 -bf 3 -x264-params scenecut=0:b-adapt=0 \
        -pix_fmt yuv420p -f mp4 "$clip.tmp"
    mv "$clip.tmp" "$clip"
fi

# The peak resident set in MiB of the command given, as /usr/bin/time -v reports it.
peak_mib() {
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk '/Maximum resident set size/ { print int($NF / 1024) }'
}

ours=$(peak_mib "$tool" bench "$clip")
theirs=null
if command -v mpv >/dev/null 2>&1; then
    fps=$(ffprobe -v error -select_streams v:0 -show_entries stream=avg_frame_rate -of csv=p=0 "$clip")
    frames=$(ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$clip")
    fps=$(echo "$fps" | awk -F/ '{ printf "%.3f", $2 ? $1 / $2 : $1 }')
    theirs=$(peak_mib mpv --no-config --vo=null --ao=null --script="$here/mpv_walk.lua" \
        --script-opts="mpv_walk-fps=$fps,mpv_walk-frames=$frames" "$clip")
else
    echo "memory.sh: mpv is not installed; its figure is left out" >&2
fi
printf '{"clip": "%s", "qdv_peak_rss_mib": %s, "mpv_peak_rss_mib": %s}\n' "$(basename "$clip")" "$ours" "$theirs"
