#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Sound against picture, QDV beside mpv. A clip with a white flash and a 1 kHz
# beep at every whole second is played on an X display into a private
# PulseAudio null sink, and the picture's corner (500 frames/s) and sound
# (the sink's monitor) are captured at once by ffmpeg. The offset of each beep's onset
# after its flash's is printed per second, with its median and spread, for
# both players. The capture's own bias is the same for both: compare spreads,
# and medians only with each other.
#   bench/peers/av_sync.sh [BUILD_DIR] [SECONDS=60]
# Needs Xvfb, pulseaudio and pulseaudio-utils, ffmpeg, mpv and python3. Uses
# DISPLAY when set, else starts Xvfb on $QDV_AV_DISPLAY (default :97).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
seconds=${2:-60}
work=$build/bench/av_sync
mkdir -p "$work"
clip=$work/flash_beep_$((seconds + 5))s.mp4

# 320x240, 30 fps: white for the first 100 ms of every second, else black;
# the beep sounds over the same 100 ms.
on="lt(mod(t\\,1)\\,0.1)"
if [ ! -s "$clip" ]; then
    ffmpeg -nostdin -hide_banner -loglevel error -y \
        -f lavfi -i "color=c=black:s=320x240:r=30:d=$((seconds + 5)),drawbox=w=320:h=240:color=white:t=fill:enable='$on',format=yuv420p" \
        -f lavfi -i "aevalsrc='if($on\\,0.5*sin(2*PI*1000*t)\\,0)|if($on\\,0.5*sin(2*PI*1000*t)\\,0)':s=48000:d=$((seconds + 5))" \
        -c:v libx264 -preset veryfast -g 30 -c:a aac -b:a 128k -shortest "$clip.tmp.mp4"
    mv "$clip.tmp.mp4" "$clip"
fi

# A flash is seen within one grabbed frame: at 100 frames/s the grab's phase
# alone moves a run's figures by up to 10 ms, so only a small corner is
# grabbed, often.
grab_fps=${QDV_AV_GRAB_FPS:-500}

pids=""
cleanup() {
    for p in $pids; do kill "$p" 2>/dev/null || true; done
    [ -n "${PULSE_RUNTIME_PATH:-}" ] && pactl exit 2>/dev/null || true
}
trap cleanup EXIT INT TERM

if [ -z "${DISPLAY:-}" ]; then
    export DISPLAY=${QDV_AV_DISPLAY:-:97}
    Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    pids="$pids $!"
    sleep 1
fi

# A PulseAudio of our own with one null sink, the default output of both players.
export XDG_RUNTIME_DIR="$work/run" PULSE_RUNTIME_PATH="$work/run/pulse" HOME="$work/run"
mkdir -p "$PULSE_RUNTIME_PATH" && chmod 700 "$work/run"
pulseaudio -n --daemonize=yes --exit-idle-time=-1 --use-pid-file=yes \
    --load="module-null-sink sink_name=qdv_av rate=48000" --load=module-native-protocol-unix \
    --log-target=file:"$work/pulseaudio.log"
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink qdv_av

# capture NAME COMMAND...: runs COMMAND while ffmpeg records screen and sound
# into $work/NAME.nut (wall-clock timestamps on both streams), then prints
# the flash and beep onsets it finds into $work/NAME.onsets.
capture() {
    name=$1
    shift
    out=$work/$name.nut
    ffmpeg -nostdin -hide_banner -loglevel error -y \
        -thread_queue_size 4096 -t $((seconds + 4)) -f x11grab -framerate "$grab_fps" \
        -video_size 32x24 -i "$DISPLAY+0,0" \
        -thread_queue_size 1024 -t $((seconds + 4)) -f pulse -i qdv_av.monitor \
        -copyts -fps_mode passthrough -vf "scale=8:6,format=gray" -c:v rawvideo \
        -c:a pcm_s16le "$out" &
    cap=$!
    sleep 0.5
    "$@" >"$work/$name.log" 2>&1 &
    player=$!
    pids="$pids $player"
    # What the server says of the sink and the player's stream mid-run: the
    # monitor hears the sound as the null sink renders it, its latency ahead
    # of what the server counts played.
    (sleep 10 && pactl list sinks && pactl list sink-inputs) 2>/dev/null \
        | grep -i "latency" | sed 's/^[[:space:]]*//' >"$work/$name.latency" &
    wait "$cap"
    kill "$player" 2>/dev/null || true
    wait "$player" 2>/dev/null || true
    base=$(ffprobe -v error -show_entries format=start_time -of csv=p=0 "$out" | cut -d. -f1)
    echo "$base" >"$work/$name.base"
    ffmpeg -nostdin -hide_banner -copyts -i "$out" \
        -vf "setpts=PTS-$base/TB,blackdetect=d=0.01:pix_th=0.3" \
        -af "asetpts=PTS-$base/TB,silencedetect=n=-30dB:d=0.05" -f null - 2>&1 \
        | grep -o "black_start:[0-9.]*\|black_end:[0-9.]*\|silence_end: [0-9.]*" \
            >"$work/$name.onsets" || true
}

capture mpv mpv --no-config --really-quiet --vo=x11 --ao=pulse --geometry=320x240+0+0 \
    --no-border --length="$seconds" "$clip"
capture qdv "$build/bench/player/bench_player" av "$clip" "$seconds"

python3 - "$work" "$seconds" <<'EOF'
import json, math, statistics, sys
work, seconds = sys.argv[1], int(sys.argv[2])
def onsets(name):
    found = {"black_start": [], "black_end": [], "silence_end": []}
    for line in open(f"{work}/{name}.onsets"):
        key, value = line.replace(" ", "").split(":")
        found[key].append(float(value))
    return found
def offsets(name):
    found = onsets(name)
    flashes, beeps = found["black_end"], found["silence_end"]
    # Each beep with the flash nearest to it (within half a second).
    pairs = []
    for b in beeps:
        near = min(flashes, key=lambda f: abs(f - b), default=None)
        if near is not None and abs(near - b) < 0.5:
            pairs.append(round(1000 * (b - near), 1))
    # The first second holds the start; the capture may end between the last flash and its beep.
    return pairs[1:-1]
def stats(o):
    return {
        "seconds": len(o),
        "median_ms": statistics.median(o) if o else None,
        "min_ms": min(o, default=None),
        "max_ms": max(o, default=None),
        "spread_ms": round(max(o) - min(o), 1) if o else None,
    }
# How long after each play the picture moves and the sound sounds. The clip
# is white with a beep for the first 100 ms of every second: from clip second
# P the picture next changes at the end of P's flash (if P lies in one) or at
# the next whole second, and the sound starts at once (in a beep) or then.
def start_delays(name):
    try:
        plays = [(float(w[2]), float(w[8])) for w in
                 (line.split() for line in open(f"{work}/{name}.log"))
                 if w[:2] == ["play", "at"]]
        base = int(open(f"{work}/{name}.base").read())
    except (OSError, IndexError, ValueError):
        return None
    found = onsets(name)
    changes = sorted(found["black_start"] + found["black_end"])
    delays = []
    for wall, pos in plays:
        play = wall - base
        frac = pos - math.floor(pos)
        picture_due = (math.floor(pos) + 0.1 if frac < 0.1 else math.ceil(pos)) - pos
        sound_due = 0 if frac < 0.1 else math.ceil(pos) - pos
        moved = min((t for t in changes if t > play), default=None)
        sounded = min((t for t in found["silence_end"] if t > play), default=None)
        delays.append({
            "from_s": pos,
            "to_moving_picture_ms": round(1000 * (moved - play - picture_due), 1) if moved else None,
            "to_first_sound_ms": round(1000 * (sounded - play - sound_due), 1) if sounded else None,
        })
    return delays
report = {}
for name in ("mpv", "qdv"):
    o = offsets(name)
    report[name] = stats(o)
    report[name]["stdev_ms"] = round(statistics.pstdev(o), 1) if o else None
    report[name]["first_11_s"] = stats(o[:11])
    report[name]["after_11_s"] = stats(o[11:])
    report[name]["start_delay"] = start_delays(name)
    try:
        report[name]["server_latency"] = open(f"{work}/{name}.latency").read().splitlines()
    except OSError:
        pass
    report[name]["offset_ms_per_second"] = o
    try:
        report[name]["player_log"] = open(f"{work}/{name}.log").read().strip().splitlines()[-3:]
    except OSError:
        pass
if report["mpv"]["median_ms"] is not None and report["qdv"]["median_ms"] is not None:
    report["qdv_minus_mpv_median_ms"] = round(report["qdv"]["median_ms"] - report["mpv"]["median_ms"], 1)
print(json.dumps(report, indent=1))
EOF
