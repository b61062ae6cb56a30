#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Traps of an hour's real use, with real clicks: after play and pause ">"
# shows the frame after the one on screen; a refused file leaves the clip
# open at its frame; a message box closed by a key event sent to its window
# (as automation and accessibility tools send them) either stays on screen
# or lets the controller take clicks again.
QDV="$1"
FRAME_IN_SHOT="$2"
CLIP="$QDV_FIXTURE_DIR/clip.mp4"
source "$(dirname "$0")/desktop_lib.sh"

start_and_open "$QDV" "$CLIP"
[ "$(frame_becomes 0)" = 0 ] || fail "not at frame 0 after opening"

# Play, pause a moment later, ">": the next frame after the one shown.
click_twips "$CTRL_ID" 2760 652 # play
sleep 1
click_twips "$CTRL_ID" 2760 1022 # pause
paused=$(settled_frame)
[ -n "$paused" ] && [ "$paused" -gt 0 ] || fail "playback did not move ($paused)"
click_twips "$CTRL_ID" 5287 2047 # ">"
f=$(frame_becomes $((paused + 1)))
[ "$f" = $((paused + 1)) ] || fail "after pause at $paused, > shows $f"
click_twips "$CTRL_ID" 3247 2047 # "<"
f=$(frame_becomes "$paused")
[ "$f" = "$paused" ] || fail "after > and <, the display shows $f, not $paused"

# A refused file: the reason, then the clip still open at its frame.
choose_file "$QDV_FIXTURE_DIR/bad_text.mp4"
wait_windows "$BOX" 1 10 || fail "no message box for a refused file"
click_box_ok
[ -n "$(windows_named "$DISP")" ] || fail "the display window went with the refused file"
f=$(settled_frame)
[ "$f" = "$paused" ] || fail "after a refused file the display shows $f, not $paused"
click_twips "$CTRL_ID" 5287 2047 # ">": the clip is still there to step through
f=$(frame_becomes $((paused + 1)))
[ "$f" = $((paused + 1)) ] || fail "after a refused file > shows $f, not $((paused + 1))"

# Boxes closed by Return sent to their window: "end of file!" from a typed
# position, twice.
for what in end end; do
    xdotool mousemove --window "$CTRL_ID" $((3907 / 15)) $((1575 / 15)) click --repeat 3 1
    xdotool type "500"
    wait_windows "$BOX" 1 10 || fail "no box for the $what of the file"
    box=$(windows_named "$BOX" | head -n 1)
    xdotool key --window "$box" Return 2>/dev/null || true
    sleep 0.5
    if [ -n "$(windows_named "$BOX")" ]; then
        click_box_ok # still on screen: it still answers its OK
    else
        open_about # gone: the controller takes clicks again
        xdotool windowclose "$ABOUT_ID"
        wait_no_windows "$ABOUT" 5 || fail "the About window did not close"
    fi
    [ "$(frame_becomes 0)" = 0 ] || fail "after the $what of the file box the display is not at 0"
done
echo "desktop traps test passed (paused at $paused)"
