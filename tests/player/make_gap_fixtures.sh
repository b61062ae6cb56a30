#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Clips for judging repeats as a person would, into OUTDIR: a noisy camera pan
# whose capture repeated frame 40, coded again on a keyframe (a repeat that
# differs from the frame before by coding noise only); the same pan without
# the repeat; a still scene with sensor noise. None of the last two repeats.
#   make_gap_fixtures.sh OUTDIR
set -e
out=$1
mkdir -p "$out"
cd "$out"
ff="ffmpeg -nostdin -hide_banner -loglevel error -y -filter_threads 1"
x264="-c:v libx264 -preset veryfast -g 250 -pix_fmt yuv420p -f mp4"
[ -s still.png ] || $ff -f lavfi -i testsrc2=size=400x300:rate=25 -frames:v 1 -vf gblur=sigma=1 still.png
# A pixel a frame to the right, with faint noise of its own in every frame.
pan="crop=320:240:x=n:y=0:exact=1,noise=alls=3:allf=t"
gen() {
    name=$1
    shift
    [ -s "$name" ] && return 0
    $ff -loop 1 -framerate 25 -t 3 -i still.png "$@" "$name.tmp"
    mv "$name.tmp" "$name"
}
gen repeat_on_keyframe.mp4 -vf "$pan,split[a][b];[a][b]freezeframes=first=40:last=40:replace=39" \
    -force_key_frames "expr:eq(n,40)" -crf 23 $x264
gen pan.mp4 -vf "$pan" -crf 23 $x264
gen noisy_still.mp4 -vf "crop=320:240:0:0,noise=alls=8:allf=t" -crf 18 $x264
