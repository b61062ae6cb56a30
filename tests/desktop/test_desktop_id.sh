#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop links the windows to the desktop entry: their class (WM_CLASS)
# is the desktop id, org.qdv.qdv. And the open dialog keeps no history: after
# a file is chosen in the real dialog, the program's private configuration
# home (desktop_lib.sh gives each test one) is still empty.
QDV="$1"
CLIP="$QDV_FIXTURE_DIR/clip.mp4"
source "$(dirname "$0")/desktop_lib.sh"

# Prints the class half of a window's WM_CLASS ("instance", "class").
window_class() { xprop -id "$1" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p'; }

[ -z "$(find "$XDG_CONFIG_HOME" -mindepth 1)" ] || fail "the configuration home is not empty at the start"
start_and_open "$QDV" "$CLIP"
for id in "$CTRL_ID" "$DISP_ID"; do
    class=$(window_class "$id")
    [ "$class" = org.qdv.qdv ] || fail "window $id has the class '$class': $(xprop -id "$id" WM_CLASS)"
done
# Once more through the dialog, which reads what an earlier one would have kept.
choose_file "$CLIP"
kill "$QDV_PID"
wait_exit "$QDV_PID" 10 || fail "the program did not end"
written=$(find "$XDG_CONFIG_HOME" -mindepth 1)
[ -z "$written" ] || fail "the program wrote into the configuration home: $written"
echo "desktop id test passed"
