#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The display window never hides the controller and never leaves the screen:
# under openbox on three screens, a clip at its own size that is too large to
# fit beside the controller (4K on 1600x1000, 1080p on 1920x1080, 640x360 on
# 1024x768) opens with the display's frame, title bar included, on screen and
# clear of the controller's frame, and the controller's buttons answer a real
# click ("info" brings the About window). A picture of each screen goes into
# the build folder as display_placement_CLIP_on_SCREEN.png.
QDV="$1"
source "$(dirname "$0")/desktop_lib.sh"
command -v openbox >/dev/null || { echo "no openbox: skipped"; exit 77; }
command -v Xvfb >/dev/null || { echo "no Xvfb: skipped"; exit 77; }

CASE_PIDS=()
stop_case() {
    for p in "${CASE_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${CASE_PIDS[@]}"; do wait_exit "$p" 10 || kill -9 "$p" 2>/dev/null || true; done
    CASE_PIDS=()
}
trap 'stop_case; cleanup_desktop' EXIT

# Prints a window's frame as "left top right bottom" (right and bottom exclusive).
frame_of() {
    [ -n "$1" ] || { echo "0 0 0 0"; return; }
    local l r t b ax ay
    read -r l r t b <<<"$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')"
    ax=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print $4}')
    ay=$(xwininfo -id "$1" | awk '/Absolute upper-left Y/ {print $4}')
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "$((ax - l)) $((ay - t)) $((ax + WIDTH + r)) $((ay + HEIGHT + b))"
}

# Waits until both frames stay where they are for half a second (up to 10 s);
# the display window is looked up each time, as its first placing may map it anew.
wait_settled() {
    local last="" now end=$((SECONDS + 10))
    while [ $SECONDS -lt $end ]; do
        DISP_ID=$(windows_named "$DISP" | head -n 1)
        if [ -n "$DISP_ID" ]; then
            now="$(frame_of "$CTRL_ID") / $(frame_of "$DISP_ID")"
            [ "$now" = "$last" ] && return 0
            last="$now"
        fi
        sleep 0.5
    done
    return 1
}

for c in "3840x2160 1600x1000" "1920x1080 1920x1080" "640x360 1024x768"; do
    read -r clip screen <<<"$c"
    file="$OUT/placement_$clip.mp4"
    [ -s "$file" ] || ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc2=size=$clip:rate=25" \
        -t 0.4 -c:v libx264 -preset ultrafast -pix_fmt yuv420p "$file" || fail "no $clip clip"

    # A screen of this size of its own, with openbox on it.
    numfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$numfile" 2>/dev/null &
    CASE_PIDS+=("$!")
    for _ in $(seq 100); do [ -s "$numfile" ] && break; sleep 0.1; done
    [ -s "$numfile" ] || fail "no X server for $screen"
    export DISPLAY=":$(head -n 1 "$numfile")"
    rm -f "$numfile"
    openbox --sm-disable >"$OUT/openbox-placement.log" 2>&1 &
    CASE_PIDS+=("$!")
    wait_wm || fail "openbox did not start on $screen"

    start_program "$QDV" "$file"
    CASE_PIDS+=("$QDV_PID")
    wait_windows "$DISP" 1 20 || fail "$clip on $screen: the display window did not appear"
    wait_settled || fail "$clip on $screen: the windows did not come to rest"
    read -r sw sh <<<"$(xdpyinfo | awk '/dimensions:/ {split($2, d, "x"); print d[1], d[2]}')"
    read -r dl dt dr db <<<"$(frame_of "$DISP_ID")"
    read -r cl ct cr cb <<<"$(frame_of "$CTRL_ID")"
    shot="$OUT/display_placement_${clip}_on_${screen}.png"
    import -window root "$shot"
    [ "$dl" -ge 0 ] && [ "$dt" -ge 0 ] && [ "$dr" -le "$sw" ] && [ "$db" -le "$sh" ] \
        || fail "$clip on $screen: the display's frame $dl,$dt-$dr,$db leaves the screen"
    [ "$dr" -le "$cl" ] || [ "$dl" -ge "$cr" ] || [ "$db" -le "$ct" ] || [ "$dt" -ge "$cb" ] \
        || fail "$clip on $screen: the display $dl,$dt-$dr,$db covers the controller $cl,$ct-$cr,$cb"
    [ "$ct" -ge 0 ] && [ "$cr" -le "$sw" ] && [ "$cb" -le "$sh" ] || fail "$clip on $screen: the controller left the screen"
    open_about # a real click on "info"
    echo "$clip on $screen: display $dl,$dt-$dr,$db, controller $cl,$ct-$cr,$cb ($shot)"
    stop_case
done
echo "desktop display placement test passed"
