#!/usr/bin/env bash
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

start_and_open "$QDV" "$CLIP"
sleep 0.5
# The caption "timer play" as it looks after a click on "stop timer".
click_twips "$CTRL_ID" "${TIMERPLAY[@]}"
click_twips "$CTRL_ID" "${TIMERPLAY[@]}"
caption_shot "$OUT/timer_caption_idle.png"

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
caption_shot "$OUT/timer_caption_running.png"
same_picture "$OUT/timer_caption_idle.png" "$OUT/timer_caption_running.png" \
    && fail "the caption did not change to stop timer"

click_twips "$CTRL_ID" "${TIMERPLAY[@]}" # "stop timer"
sleep 0.3
[ -z "$(windows_named "$BOX")" ] || fail "stop timer opened a box"
caption_shot "$OUT/timer_caption_stopped.png"
same_picture "$OUT/timer_caption_idle.png" "$OUT/timer_caption_stopped.png" \
    || fail "after stop timer the caption is not timer play"
echo "desktop timer error test passed"
