#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Opening a clip through the real open dialog: the display window appears and
# shows frame 0, fitted to the video while "set display style" is ticked.
QDV="$1"
FRAME_IN_SHOT="$2"
CLIP="$QDV_FIXTURE_DIR/clip.mp4"
source "$(dirname "$0")/desktop_lib.sh"

start_and_open "$QDV" "$CLIP"
frame=$(frame_becomes 0)
[ "$frame" = 0 ] || fail "the display shows frame $frame, not 0"
import -window root "$OUT/open_clip.png"
# Fitted: 300 twips (20 pixels) wider than the player, and it stays so.
eval "$(xdotool getwindowgeometry --shell "$DISP_ID")"
w1=$WIDTH
xdotool windowsize "$DISP_ID" 200 150
sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$DISP_ID")"
[ "$WIDTH" = "$w1" ] || fail "a hand resize was not undone ($WIDTH, not $w1)"
echo "desktop open test passed"
