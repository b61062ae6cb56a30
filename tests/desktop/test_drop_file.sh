#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A file dragged from another program and dropped on the controller opens as
# the open dialog's choice: the display window appears and shows frame 0.
QDV="$1"
FRAME_IN_SHOT="$2"
DRAG_SOURCE="$3"
CLIP="$QDV_FIXTURE_DIR/clip.mp4"
source "$(dirname "$0")/desktop_lib.sh"

start_program "$QDV"
"$DRAG_SOURCE" "$CLIP" >"$OUT/drag-source.log" 2>&1 &
source_pid=$!
PIDS+=("$source_pid")
wait_windows '^drag source$' 1 15 || fail "the drag source did not appear"
SOURCE_ID=$(windows_named '^drag source$' | head -n 1)
sleep 0.5

# Press on the source, move over the controller's file-name box in steps (the
# drag follows real pointer motion), release there.
xdotool mousemove --window "$SOURCE_ID" 60 40 mousedown 1
sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$CTRL_ID")"
to_x=$((X + 1500 / 15)) to_y=$((Y + 2100 / 15))
for i in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((70 + (to_x - 70) * i / 8)) $((50 + (to_y - 50) * i / 8))
    sleep 0.1
done
sleep 0.3
xdotool mouseup 1
for _ in $(seq 100); do
    grep -q "drop" "$OUT/drag-source.log" && break
    sleep 0.1
done
grep -q "drop taken" "$OUT/drag-source.log" || fail "the drop was not taken: $(cat "$OUT/drag-source.log")"
wait_windows "$DISP" 1 15 || fail "the display window did not appear after the drop"
DISP_ID=$(windows_named "$DISP" | head -n 1)
frame=$(frame_becomes 0)
[ "$frame" = 0 ] || fail "the display shows frame $frame, not 0"
echo "desktop drop test passed"
