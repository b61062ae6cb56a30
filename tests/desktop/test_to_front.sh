#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A window that is shown already comes to the front, with the keyboard focus,
# when it is asked for again: "option" and "info" by real clicks while the
# controller covers their windows, and the display window when a clip is opened.
QDV="$1"
CLIP="$QDV_FIXTURE_DIR/clip.mp4"
source "$(dirname "$0")/desktop_lib.sh"
wm_running && { echo "a window manager keeps the stacking here: skipped"; exit 77; }

# Stacking position of a top-level window, counted from the top (xwininfo's order).
stack_place() { xwininfo -root -children | awk -v id="$(printf '0x%x' "$1")" '$1 == id {print NR}'; }
# Fails unless window A is above window B and has the keyboard focus.
in_front() {
    local a="$1" b="$2" what="$3"
    sleep 0.3
    [ "$(stack_place "$a")" -lt "$(stack_place "$b")" ] || fail "$what is not above the controller"
    [ "$(xdotool getwindowfocus)" = "$a" ] || fail "$what does not have the focus"
}
cover_with_controller() {
    xdotool windowraise "$CTRL_ID"
    xdotool windowfocus "$CTRL_ID"
    sleep 0.3
    [ "$(stack_place "$CTRL_ID")" -lt "$(stack_place "$1")" ] || fail "the controller did not cover $2"
}

start_and_open "$QDV" "$CLIP"
open_option
open_about

cover_with_controller "$OPTION_ID" "the option window"
click_twips "$CTRL_ID" 5947 1340 # "option" again
in_front "$OPTION_ID" "$CTRL_ID" "the option window"
[ "$(windows_named "$OPTION" | wc -l)" = 1 ] || fail "a second option window"

cover_with_controller "$ABOUT_ID" "the About window"
click_twips "$CTRL_ID" 5947 1777 # "info" again
in_front "$ABOUT_ID" "$CTRL_ID" "the About window"

cover_with_controller "$DISP_ID" "the display window"
choose_file "$CLIP"
in_front "$DISP_ID" "$CTRL_ID" "the display window"
import -window root "$OUT/to_front.png"
echo "desktop to-front test passed"
