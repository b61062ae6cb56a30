#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop links the windows to the desktop entry: their class (WM_CLASS)
# is the desktop id, org.qdv.qdv. And the dialogs keep no history: after a
# save dialog (the first dialog of a clip opened from the command line) and a
# file chosen in the real open dialog, the program's private configuration
# home (desktop_lib.sh gives each test one) is still empty.
QDV="$1"
CLIP="$QDV_FIXTURE_DIR/clip.mp4"
source "$(dirname "$0")/desktop_lib.sh"

# Prints the class half of a window's WM_CLASS ("instance", "class").
window_class() { xprop -id "$1" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p'; }

[ -z "$(find "$XDG_CONFIG_HOME" -mindepth 1)" ] || fail "the configuration home is not empty at the start"
start_program "$QDV" "$CLIP"
wait_windows "$DISP" 1 15 || fail "the display window did not appear for $CLIP"
DISP_ID=$(windows_named "$DISP" | head -n 1)
for id in "$CTRL_ID" "$DISP_ID"; do
    class=$(window_class "$id")
    [ "$class" = org.qdv.qdv ] || fail "window $id has the class '$class': $(xprop -id "$id" WM_CLASS)"
done
eval "$(xdotool getwindowgeometry --shell "$DISP_ID")"
xdotool mousemove --window "$DISP_ID" $((WIDTH / 2)) $((HEIGHT / 2)) click 3
sleep 0.5
xdotool key Down Return # "Save frame as PNG…"
wait_windows '^Save frame as PNG$' 1 20 || fail "the save dialog did not appear"
xdotool windowfocus --sync "$(windows_named '^Save frame as PNG$' | head -n 1)" 2>/dev/null || true
xdotool key Escape
wait_no_windows '^Save frame as PNG$' 10 || fail "Escape did not close the save dialog"
# Then the open dialog, twice: the second reads what the first would have kept.
choose_file "$CLIP"
choose_file "$CLIP"
kill "$QDV_PID"
wait_exit "$QDV_PID" 10 || fail "the program did not end"
written=$(find "$XDG_CONFIG_HOME" -mindepth 1)
[ -z "$written" ] || fail "the program wrote into the configuration home: $written"
echo "desktop id test passed"
