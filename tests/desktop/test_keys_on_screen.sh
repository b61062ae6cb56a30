#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The keys in the real program, as real key events to the display window:
# Right three times, Left once, Space to play and Space to pause, with the
# frame on screen read from its code after each; then the picture's context
# menu and the list of gaps it opens.
QDV="$1"
FRAME_IN_SHOT="$2"
CLIP="$QDV_FIXTURE_DIR/clip.mp4"
source "$(dirname "$0")/desktop_lib.sh"

start_and_open "$QDV" "$CLIP"
[ "$(frame_becomes 0)" = 0 ] || fail "not at frame 0 after opening"
# A click on the picture gives it the keys.
eval "$(xdotool getwindowgeometry --shell "$DISP_ID")"
xdotool windowfocus --sync "$DISP_ID" 2>/dev/null || true
xdotool mousemove --window "$DISP_ID" $((WIDTH / 2)) $((HEIGHT / 3)) click 1
for want in 1 2 3; do
    xdotool key Right
    f=$(frame_becomes "$want")
    [ "$f" = "$want" ] || fail "after Right the display shows $f, not $want"
done
xdotool key Left
f=$(frame_becomes 2)
[ "$f" = 2 ] || fail "after Left the display shows $f, not 2"

xdotool key space
# Playing: the picture moves on by itself.
end=$((SECONDS + 10))
f=2
while [ "$f" -le 2 ] && [ $SECONDS -lt $end ]; do f=$(shown_frame 0.2); done
[ "$f" -gt 2 ] || fail "after Space the display stays at $f"
xdotool key space
held=$(settled_frame)
[ "$held" -gt 2 ] || fail "after the second Space the display shows $held"
f=$(shown_frame 0.5)
[ "$f" = "$held" ] || fail "paused at $held, the display moved on to $f"
import -window root "$OUT/keys_on_screen.png"

# The picture's context menu: its last item opens the list of gaps, which
# finishes its look through the clip (a clean one: none).
eval "$(xdotool getwindowgeometry --shell "$DISP_ID")"
xdotool mousemove --window "$DISP_ID" $((WIDTH / 2)) $((HEIGHT / 3)) click 3
sleep 0.5
xdotool key Up Return # "Show gaps", the last item
wait_windows '^Q D V    \[Gaps\]$' 1 10 || fail "Show gaps opened no window"
sleep 0.3
import -window root "$OUT/keys_gaps.png"
echo "desktop keys test passed (paused at $held)"
