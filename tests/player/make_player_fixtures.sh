#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Clips for the player widget's own tests, next to the shared fixtures: a clip with
# non-square pixels and one that must be shown turned by 90 degrees. Each frame carries
# its number in the same 16-cell code as the shared fixtures. Existing files are kept.
set -eu

out=${1:?usage: make_player_fixtures.sh OUTDIR}
mkdir -p "$out"
cd "$out"

ff="ffmpeg -nostdin -hide_banner -loglevel error -y"
bit='mod(floor(N/pow(2,15-floor(X*16/W))),2)'
code="format=yuv420p,geq=lum='if(lt(Y,H/4),16+219*$bit,if(lt(Y,H/2),235-219*$bit,90))':cb=128:cr=128"

if [ ! -e sar2.mp4 ]; then
    $ff -f lavfi -i color=c=gray:s=320x240:r=25:d=2 -vf "$code,setsar=2" \
        -c:v libx264 -preset veryfast -g 25 -pix_fmt yuv420p -f mp4 tmp_sar2.mp4
    mv tmp_sar2.mp4 sar2.mp4
fi
if [ ! -e rotated90.mp4 ]; then
    $ff -f lavfi -i color=c=gray:s=320x240:r=25:d=2 -vf "$code" \
        -c:v libx264 -preset veryfast -g 25 -pix_fmt yuv420p -f mp4 tmp_upright.mp4
    $ff -i tmp_upright.mp4 -c copy -metadata:s:v:0 rotate=90 -f mp4 tmp_rotated90.mp4
    rm -f tmp_upright.mp4
    mv tmp_rotated90.mp4 rotated90.mp4
fi
# Full HD, larger than twice the offscreen test screen (800x600): its picture at its own
# size is converted at that size all the same. The code is drawn small and enlarged.
if [ ! -e hd1080.mp4 ]; then
    $ff -f lavfi -i color=c=gray:s=320x180:r=25:d=1.2 -vf "$code,scale=1920:1080:flags=neighbor" \
        -c:v libx264 -preset veryfast -g 10 -bf 2 -pix_fmt yuv420p -f mp4 tmp_hd1080.mp4
    mv tmp_hd1080.mp4 hd1080.mp4
fi
