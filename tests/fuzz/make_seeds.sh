#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the fuzzer's seeds into OUTDIR: one small clip (64x48, ten frames,
# sound where the container takes it) of every container the engine opens,
# each with a codec it usually carries. Small seeds keep every input's work
# small, so that the fuzzer tries many inputs a second.
set -eu
out=${1:?usage: make_seeds.sh OUTDIR}
mkdir -p "$out"
cd "$out"
ff="ffmpeg -nostdin -hide_banner -loglevel error -y -filter_threads 1"
pic="-f lavfi -i testsrc=s=64x48:r=25:d=0.4"
snd="-f lavfi -i sine=frequency=440:sample_rate=8000:duration=0.4"
seed() { # seed NAME FFMPEG-ARGS... (the output name is appended)
    name=$1
    shift
    [ -e "$name" ] && return 0
    # An encoder this FFmpeg lacks costs its seed only.
    # shellcheck disable=SC2086 # the arguments are words
    if $ff "$@" -threads 1 "tmp_$name"; then
        mv "tmp_$name" "$name"
    else
        rm -f "tmp_$name"
        echo "make_seeds.sh: cannot write $name" >&2
    fi
}
h264="-c:v libx264 -preset veryfast -bf 2 -g 5 -pix_fmt yuv420p"
seed h264.mp4 $pic $snd $h264 -c:a aac -b:a 16k -f mp4
seed h264.mov $pic $h264 -f mov
seed h264.3gp $pic -c:v libx264 -preset veryfast -g 5 -pix_fmt yuv420p -f 3gp
seed h264.mkv $pic $snd $h264 -c:a libopus -b:a 16k -f matroska
seed h264.ts $pic $snd $h264 -c:a mp2 -f mpegts
seed h264.flv $pic $h264 -f flv
seed h264.nut $pic $h264 -f nut
seed raw.h264 $pic $h264 -f h264
seed hevc.mkv $pic -c:v libx265 -preset veryfast -x265-params log-level=error:bframes=2:keyint=5 -pix_fmt yuv420p -f matroska
seed raw.hevc $pic -c:v libx265 -preset veryfast -x265-params log-level=error:keyint=5 -pix_fmt yuv420p -f hevc
seed vp9.webm $pic -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -g 5 -f webm
seed vp8.ivf $pic -c:v libvpx -deadline realtime -cpu-used 8 -g 5 -f ivf
seed av1.mkv $pic -c:v libaom-av1 -cpu-used 8 -usage realtime -g 5 -f matroska
seed mpeg2.mpg $pic $snd -c:v mpeg2video -bf 2 -g 5 -c:a mp2 -f mpeg
seed mpeg1.m1v $pic -c:v mpeg1video -bf 2 -g 5 -f mpeg1video
seed mpeg2.mxf $pic -c:v mpeg2video -bf 2 -g 5 -f mxf
seed mpeg4.avi $pic $snd -c:v mpeg4 -bf 2 -g 5 -c:a pcm_s16le -f avi
seed mpeg4.m4v $pic -c:v mpeg4 -bf 2 -g 5 -f m4v
seed mjpeg.avi $pic -c:v mjpeg -pix_fmt yuvj420p -f avi
seed wmv.asf $pic $snd -c:v wmv2 -g 5 -c:a wmav2 -f asf
seed theora.ogg $pic -c:v libtheora -g 5 -f ogg
seed rv20.rm $pic -c:v rv20 -g 5 -f rm
seed prores.mov $pic -c:v prores -f mov
seed dv.dv -f lavfi -i testsrc=s=720x576:r=25:d=0.08 -c:v dvvideo -pix_fmt yuv420p -f dv
