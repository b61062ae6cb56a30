#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Stepping in the real program: after ">" ten times and "<" five times the
# display shows the frame the slider says; timed stepping moves on, with the
# player one step behind the slider, and "<-set" brings it to the slider.
QDV="$1"
FRAME_IN_SHOT="$2"
CLIP="$QDV_FIXTURE_DIR/clip.mp4"
source "$(dirname "$0")/desktop_lib.sh"

start_and_open "$QDV" "$CLIP"
[ "$(frame_becomes 0)" = 0 ] || fail "not at frame 0 after opening"
for i in $(seq 10); do click_twips "$CTRL_ID" 5287 2047; sleep 0.05; done # ">"
f=$(frame_becomes 10)
[ "$f" = 10 ] || fail "after > ten times the display shows $f, not 10"
for i in $(seq 5); do click_twips "$CTRL_ID" 3247 2047; sleep 0.05; done # "<"
f=$(frame_becomes 5)
[ "$f" = 5 ] || fail "after < five times the display shows $f, not 5"
import -window root "$OUT/step_on_screen.png"

# Interval 40 ms: select the interval text and type over it.
xdotool mousemove --window "$CTRL_ID" $((3607 / 15)) $((1215 / 15)) click --repeat 3 1
xdotool type "40"
click_twips "$CTRL_ID" 5107 787 # "timer play"
sleep 1
click_twips "$CTRL_ID" 5107 787 # "stop timer"
behind=$(settled_frame)
[ "$behind" -gt 10 ] || fail "timed stepping did not move on ($behind)"
click_twips "$CTRL_ID" 4905 1567 # "<-set": the player goes to the slider
at=$(frame_becomes $((behind + 1)))
[ "$at" = $((behind + 1)) ] || fail "after <-set the display shows $at, not $((behind + 1))"
import -window root "$OUT/timed_on_screen.png"

# A typed position past the end: "end of file!" in a real message box, then
# slider, text and player go back to 0.
xdotool mousemove --window "$CTRL_ID" $((3907 / 15)) $((1575 / 15)) click --repeat 3 1
xdotool type "500"
wait_windows '^QDV$' 1 10 || fail "no message box for a position past the end"
import -window root "$OUT/end_of_file.png"
xdotool windowfocus --sync "$(windows_named '^QDV$' | head -n 1)" key Return
f=$(frame_becomes 0)
[ "$f" = 0 ] || fail "after end of file! the display shows $f, not 0"
echo "desktop stepping test passed (timed stepping reached $at)"
