#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A clip cut in half while timed stepping runs at 1 ms: one box says the file
# changed; after a real click on OK timed stepping goes on to the clip's end
# ("end of file!"), and no further box comes.
QDV="$1"
source "$(dirname "$0")/desktop_lib.sh"

TIMERPLAY=(5107 787)
CLIP="$OUT/cut_while_open.ts"
cp "$QDV_FIXTURE_DIR/plain.ts" "$CLIP"
start_and_open "$QDV" "$CLIP"
sleep 0.5
# Interval 1 ms: select the text and type over it.
xdotool mousemove --window "$CTRL_ID" $((3607 / 15)) $((1215 / 15)) click --repeat 3 1
xdotool type "1"
click_twips "$CTRL_ID" "${TIMERPLAY[@]}" # "timer play"
truncate -s $(($(stat -c %s "$CLIP") / 2)) "$CLIP"

wait_windows "$BOX" 1 20 || fail "no box says that the file changed"
sleep 0.5
[ "$(windows_named "$BOX" | wc -l)" = 1 ] || fail "more than one box is open"
import -window root "$OUT/changed_file.png"
click_box_ok

wait_windows "$BOX" 1 60 || fail "timed stepping did not go on to the end of the clip"
import -window root "$OUT/changed_file_end.png"
click_box_ok
sleep 1
[ -z "$(windows_named "$BOX")" ] || fail "another box came after the end of the clip"
kill -0 "$QDV_PID" || fail "the program ended"
echo "desktop changed file test passed"
