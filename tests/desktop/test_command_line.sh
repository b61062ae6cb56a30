#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A movie named on the command line opens as the open dialog's choice: the
# display window appears and shows frame 0. A missing one is refused as the
# same choice in the dialog is, with a message, and the program keeps running.
QDV="$1"
FRAME_IN_SHOT="$2"
CLIP="$QDV_FIXTURE_DIR/clip.mp4"
source "$(dirname "$0")/desktop_lib.sh"

start_program "$QDV" "$CLIP"
wait_windows "$DISP" 1 15 || fail "the display window did not appear for $CLIP"
DISP_ID=$(windows_named "$DISP" | head -n 1)
frame=$(frame_becomes 0)
[ "$frame" = 0 ] || fail "the display shows frame $frame, not 0"
kill "$QDV_PID"
wait_exit "$QDV_PID" 10 || fail "the program did not end"

missing="$OUT/no such folder/missing.mp4"
start_program "$QDV" "$missing"
wait_windows "$BOX" 1 15 || fail "no message for the missing file"
click_box_ok
sleep 1
kill -0 "$QDV_PID" 2>/dev/null || fail "the program ended after a missing file"
[ -n "$(xdotool search --onlyvisible --pid "$QDV_PID" --name "$CTRL" 2>/dev/null)" ] \
    || fail "the controller is gone after a missing file"
[ -z "$(windows_named "$DISP")" ] || fail "the display window was shown for a missing file"
echo "desktop command-line test passed"
