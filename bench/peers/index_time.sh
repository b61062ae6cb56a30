#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The exact index's time beside FFMS2's indexing, per clip kind: `qdvtool
# info` (from open() to the exact index) against ffms2_index (FFMS2's
# indexer on the same file, built here from ffms2_index.c against
# libffms2), the median of RUNS runs each. Clips are generated once into
# BUILD_DIR/bench/index: short ones (1080p, 4K, 8K H.264 in MP4, MPEG-2 in
# a program stream) and, with `long`, 60-minute ones (H.264 and MPEG-2 in a
# transport stream, MPEG-2 in a program stream, MPEG-4 Part 2 in AVI, H.264
# in MKV and MP4; one minute encoded, then repeated by stream copy, the
# program stream encoded whole). Prints one JSON line per clip.
#   bench/peers/index_time.sh [BUILD_DIR] [short|long|all] [RUNS]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
which=${2:-short}
runs=${3:-3}
tool=$build/tools/qdvtool/qdvtool
if [ ! -x "$tool" ]; then
    echo "index_time.sh: no qdvtool in $build (build it first)" >&2
    exit 1
fi
dir=$build/bench/index
mkdir -p "$dir"
peer=$dir/ffms2_index
if [ ! -x "$peer" ] || [ "$here/ffms2_index.c" -nt "$peer" ]; then
    cc -O2 -Wall -o "$peer" "$here/ffms2_index.c" $(pkg-config --cflags --libs ffms2)
fi

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

# encode NAME SIZE SECONDS ENCODER-OPTIONS...: a testsrc2 clip, once.
encode() {
    name=$1 size=$2 seconds=$3
    shift 3
    [ -s "$dir/$name" ] && return 0
    echo "index_time.sh: generating $name (once)..." >&2
    ff -f lavfi -i "testsrc2=size=$size:rate=30:duration=$seconds" -pix_fmt yuv420p "$@" \
        "$dir/tmp.$name"
    mv "$dir/tmp.$name" "$dir/$name"
}

# long NAME ONE-MINUTE-CLIP: the clip repeated to 60 minutes by stream copy
# (its timestamps go on across the repeats).
long() {
    [ -s "$dir/$1" ] && return 0
    echo "index_time.sh: generating $1 (once)..." >&2
    ff -stream_loop 59 -i "$dir/$2" -c copy "$dir/tmp.$1"
    mv "$dir/tmp.$1" "$dir/$1"
}

x264="-c:v libx264 -preset veryfast -g 250 -bf 3"
short_clips="short_1080p.mp4 short_4k.mp4 short_8k.mp4 short_mpeg2.mpg"
long_clips="long_h264.ts long_mpeg2.ts long_mpeg2.mpg long_mpeg4.avi long_h264.mkv long_h264.mp4"
case $which in
short) clips=$short_clips ;;
long) clips=$long_clips ;;
*) clips="$short_clips $long_clips" ;;
esac
for clip in $clips; do
    case $clip in
    short_1080p.mp4) encode $clip 1920x1080 10 $x264 ;;
    short_4k.mp4) encode $clip 3840x2160 10 $x264 ;;
    short_8k.mp4) encode $clip 7680x4320 2 $x264 ;;
    short_mpeg2.mpg) encode $clip 1920x1080 20 -c:v mpeg2video -b:v 15M -g 15 -bf 2 ;;
    long_h264.ts)
        encode min_h264.ts 640x360 60 $x264
        long $clip min_h264.ts
        ;;
    long_mpeg2.ts)
        encode min_mpeg2.ts 640x360 60 -c:v mpeg2video -b:v 3M -g 15 -bf 2
        long $clip min_mpeg2.ts
        ;;
    long_mpeg2.mpg)
        # Encoded whole: a program stream repeated by stream copy has its
        # timestamps start again at every repeat (60 joined recordings).
        encode $clip 640x360 3600 -c:v mpeg2video -b:v 3M -g 15 -bf 2 -f mpeg
        ;;
    long_mpeg4.avi)
        encode min_mpeg4.avi 640x360 60 -c:v mpeg4 -q:v 4 -g 250 -bf 2
        long $clip min_mpeg4.avi
        ;;
    long_h264.mkv)
        encode min_h264.mkv 640x360 60 $x264
        long $clip min_h264.mkv
        ;;
    long_h264.mp4)
        encode min_h264.mp4 640x360 60 $x264
        long $clip min_h264.mp4
        ;;
    esac
done

# field NAME LINE: the number NAME holds in the JSON line (0 when absent).
field() {
    v=$(echo "$2" | sed -n "s/.*\"$1\": \([0-9.-]*\).*/\1/p")
    echo "${v:-0}"
}

# middle VALUES...: their median.
middle() {
    echo "$@" | tr ' ' '\n' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# median COMMAND...: over $runs runs, the medians of the command's index_ms
# and ready_ms, then the frames its last run counted.
median() {
    index="" ready=""
    for _ in $(seq "$runs"); do
        line=$("$@")
        index="$index $(field index_ms "$line")"
        ready="$ready $(field ready_ms "$line")"
    done
    echo "$(middle $index) $(middle $ready) $(field frames "$line")"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

# qdv_index_ms: from open() to the end of the exact index's build (on its own
# thread, beside open()'s first picture); qdv_ready_ms: to the index usable
# through the engine, which also waits for open() to return.
for clip in $clips; do
    set -- $(median "$tool" info "$dir/$clip")
    ours=$1 ready=$2 our_frames=$3
    set -- $(median "$peer" "$dir/$clip")
    theirs=$1 their_frames=$3
    printf '{"clip": "%s", "frames": %s, "ffms2_frames": %s, "qdv_index_ms": %s, "qdv_ready_ms": %s, "ffms2_index_ms": %s, "ratio": %s, "ready_ratio": %s}\n' \
        "$clip" "$our_frames" "$their_frames" "$ours" "$ready" "$theirs" \
        "$(ratio "$ours" "$theirs")" "$(ratio "$ready" "$theirs")"
done
