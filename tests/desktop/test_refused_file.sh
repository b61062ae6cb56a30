#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Files the player refuses, chosen in the real open dialog: each says why in a
# message box that a real click on OK closes; the program runs on, no display
# window comes up, and a good clip opens afterwards without a box.
QDV="$1"
source "$(dirname "$0")/desktop_lib.sh"

start_program "$QDV"
for name in bad_text.mp4 bad_empty.mp4 audio_only.m4a; do
    choose_file "$QDV_FIXTURE_DIR/$name"
    wait_windows "$BOX" 1 10 || fail "no message box for $name"
    import -window root "$OUT/refused_${name%.*}.png"
    click_box_ok
    kill -0 "$QDV_PID" || fail "the program ended after $name"
    [ -z "$(windows_named "$DISP")" ] || fail "the display window came up for $name"
done

choose_file "$QDV_FIXTURE_DIR/clip.mp4"
wait_windows "$DISP" 1 10 || fail "the display window did not appear for a good clip"
sleep 0.5
[ -z "$(windows_named "$BOX")" ] || fail "a good clip opened a message box"
echo "desktop refused file test passed"
