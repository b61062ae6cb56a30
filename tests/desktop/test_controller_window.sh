#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The controller window in a real X window: its place and size, a screenshot,
# a second copy that says "already!" and then runs beside the first, and the
# "exit" button ending the program.
QDV="$1"
source "$(dirname "$0")/desktop_lib.sh"


"$QDV" >"$OUT/qdv-first.log" 2>&1 &
first=$!
PIDS+=("$first")
wait_windows "$CTRL" 1 15 || fail "the controller window did not appear"
id=$(windows_named "$CTRL" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$id")"
[ "$WIDTH" = 428 ] && [ "$HEIGHT" = 178 ] || fail "controller client is ${WIDTH}x$HEIGHT, not 428x178"
screen_w=$(xdpyinfo | awk '/dimensions:/ {split($2, d, "x"); print d[1]}')
centre=$((X + WIDTH / 2))
[ $((centre - screen_w / 2)) -le 2 ] && [ $((screen_w / 2 - centre)) -le 2 ] || fail "not centred: x=$X"
sleep 0.5
import -window root "$OUT/controller.png"

"$QDV" >"$OUT/qdv-second.log" 2>&1 &
second=$!
PIDS+=("$second")
wait_windows '^QDV$' 1 15 || fail "the second copy showed no message box"
box=$(windows_named '^QDV$' | head -n 1)
[ "$(windows_named "$CTRL" | wc -l)" = 1 ] || fail "the second controller came before the message"
import -window root "$OUT/already.png"
xdotool windowfocus "$box" key Return
wait_windows "$CTRL" 2 15 || fail "the second copy did not go on after OK"
kill -0 "$first" || fail "the first copy ended"

# "exit" on the second copy ends it; the first keeps running.
id2=$(windows_named "$CTRL" | tail -n 1)
click_twips "$id2" 5947 2167
wait_exit "$second" 10 || fail "exit did not end the program"
kill -0 "$first" || fail "the first copy ended with the second"
echo "desktop controller test passed"
