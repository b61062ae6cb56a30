#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The README's pictures of the four windows: the controller and the display
# with a clip named on the command line, then the option and About windows
# from their buttons. Each is one window's picture, written small to
# $QDV_DESKTOP_OUT/docs; docs/ in the source holds the copies the README shows.
QDV="$1"
source "$(dirname "$0")/desktop_lib.sh"
shots="$OUT/docs"
mkdir -p "$shots"

# A clip that looks like one: a moving test picture with its frame counter.
clip="$OUT/screenshot-clip.mp4"
ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=320x180:rate=25 \
    -t 4 -pix_fmt yuv420p "$clip" || fail "ffmpeg could not make the clip"

# Writes the window's picture, stripped and compressed, and checks its size.
shoot() {
    local id="$1" name="$2"
    eval "$(xdotool getwindowgeometry --shell "$id")"
    import -window "$id" -strip -define png:compression-level=9 "$shots/$name.png" \
        || fail "no picture of the $name window"
    [ "$(identify -format '%wx%h' "$shots/$name.png")" = "${WIDTH}x$HEIGHT" ] \
        || fail "the $name picture is not the window's size"
}

start_program "$QDV" "$clip"
wait_windows "$DISP" 1 15 || fail "the display window did not appear"
DISP_ID=$(windows_named "$DISP" | head -n 1)
# Step a few frames on, so that the readouts hold numbers.
for _ in 1 2 3; do
    click_twips "$CTRL_ID" 5287 2047 # ">"
    sleep 0.3
done
sleep 0.5
shoot "$CTRL_ID" controller
shoot "$DISP_ID" display

open_option
sleep 0.5
shoot "$OPTION_ID" options

open_about
sleep 0.5
shoot "$ABOUT_ID" about
echo "desktop screenshots written to $shots"
