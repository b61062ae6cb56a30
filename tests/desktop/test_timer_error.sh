#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A position that is no number during timed stepping at 1 ms: one "timer
# error!" box; after OK no further box comes, the timer goes on, and a real
# click on "stop timer" reaches the button and brings back "timer play".
QDV="$1"
CLIP="$QDV_FIXTURE_DIR/clip.mp4"
source "$(dirname "$0")/desktop_lib.sh"

TIMERPLAY=(5107 787)
caption_shot() { # the timerplay button as it looks now, the pointer away from it
    xdotool mousemove --window "$CTRL_ID" 5 5
    sleep 0.2
    shoot_area "$CTRL_ID" $((4800 / 15 + 2)) $((240 / 15 + 2)) $((615 / 15 - 4)) $((1095 / 15 - 4)) "$1"
}
# Shoots the caption into SHOT until it looks like (same) or unlike (differs)
# REFERENCE, for up to 10 s: a busy machine repaints the button late.
caption_until() { # same|differs REFERENCE SHOT
    local end=$((SECONDS + 10))
    while :; do
        caption_shot "$3"
        if same_picture "$2" "$3"; then
            [ "$1" = same ] && return 0
        else
            [ "$1" = differs ] && return 0
        fi
        [ $SECONDS -lt $end ] || return 1
    done
}

start_and_open "$QDV" "$CLIP"
sleep 0.5
# The caption "timer play" as it looks after a click on "stop timer".
click_twips "$CTRL_ID" "${TIMERPLAY[@]}"
click_twips "$CTRL_ID" "${TIMERPLAY[@]}"
# Once the repaint after the clicks is done: two shots in a row agree.
caption_shot "$OUT/timer_caption_idle.png"
settle_end=$((SECONDS + 10))
until caption_shot "$OUT/timer_caption_again.png" \
    && same_picture "$OUT/timer_caption_idle.png" "$OUT/timer_caption_again.png"; do
    [ $SECONDS -lt $settle_end ] || fail "the caption of timer play never stays the same"
    cp "$OUT/timer_caption_again.png" "$OUT/timer_caption_idle.png"
done

# Interval 1 ms, then a position that is no number: select each text and type over it.
xdotool mousemove --window "$CTRL_ID" $((3607 / 15)) $((1215 / 15)) click --repeat 3 1
xdotool type "1"
xdotool mousemove --window "$CTRL_ID" $((3907 / 15)) $((1575 / 15)) click --repeat 3 1
xdotool type "xyz"

click_twips "$CTRL_ID" "${TIMERPLAY[@]}" # "timer play"
wait_windows "$BOX" 1 5 || fail "no timer error! box"
sleep 0.3
[ "$(windows_named "$BOX" | wc -l)" = 1 ] || fail "more than one box is open"
import -window root "$OUT/timer_error.png"
click_box_ok

# A thousand ticks later still no box, and the mode still runs.
sleep 1
[ -z "$(windows_named "$BOX")" ] || fail "the failing ticks opened another box after OK"
kill -0 "$QDV_PID" || fail "the program ended"
caption_until differs "$OUT/timer_caption_idle.png" "$OUT/timer_caption_running.png" \
    || fail "the caption did not change to stop timer"

click_twips "$CTRL_ID" "${TIMERPLAY[@]}" # "stop timer"
sleep 0.3
[ -z "$(windows_named "$BOX")" ] || fail "stop timer opened a box"
caption_until same "$OUT/timer_caption_idle.png" "$OUT/timer_caption_stopped.png" \
    || fail "after stop timer the caption is not timer play"
echo "desktop timer error test passed"
