#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Under a real window manager (openbox, started here on the test's display and
# stopped at the end): the hints each window gives it, read with xprop; frames
# centred on the screen; a minimized controller back from its task bar entry;
# the About window, the message boxes and the dialogs owned by the window they
# serve (no task bar entry of their own, minimized and restored with it); and a
# picture of the windows, of every message box and of every dialog in the build
# folder.
# Skipped where openbox is missing or another window manager runs.
QDV="$1"
CLIP="$QDV_FIXTURE_DIR/clip.mp4"
source "$(dirname "$0")/desktop_lib.sh"
command -v openbox >/dev/null || { echo "no openbox: skipped"; exit 77; }
wm_running && { echo "another window manager runs here: skipped"; exit 77; }

WM_PID=""
stop_wm() {
    for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
    if [ -n "$WM_PID" ]; then
        kill "$WM_PID" 2>/dev/null || true
        wait_exit "$WM_PID" 10 || kill -9 "$WM_PID" 2>/dev/null || true
    fi
    cleanup_desktop
}
trap stop_wm EXIT
openbox --sm-disable >"$OUT/openbox.log" 2>&1 &
WM_PID=$!
wait_wm || fail "openbox did not start"

# The first entry of the window's type.
window_type() { xprop -id "$1" _NET_WM_WINDOW_TYPE | sed 's/.*= //; s/,.*//'; }
actions() { xprop -id "$1" _NET_WM_ALLOWED_ACTIONS; }
# Fails unless the window keeps one size: minimum = maximum = its size.
fixed_size() {
    local hints min max
    hints=$(xprop -id "$1" WM_NORMAL_HINTS)
    min=$(echo "$hints" | awk '/minimum size/ {print $5 "x" $7}')
    max=$(echo "$hints" | awk '/maximum size/ {print $5 "x" $7}')
    eval "$(xdotool getwindowgeometry --shell "$1")"
    [ -n "$min" ] && [ "$min" = "$max" ] && [ "$min" = "${WIDTH}x$HEIGHT" ] \
        || fail "$2: not of fixed size (min $min, max $max, size ${WIDTH}x$HEIGHT)"
}
# Fails unless the window manager offers none of the given actions.
lacks_actions() {
    local id="$1" what="$2"
    shift 2
    for a in "$@"; do
        actions "$id" | grep -q "_NET_WM_ACTION_$a\b" && fail "$what offers $a"
    done
    return 0
}
# Fails unless the window's frame, title bar included, is centred on the screen.
frame_centred() {
    local ext l r t b ax ay
    ext=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    read -r l r t b <<<"$ext"
    ax=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print $4}')
    ay=$(xwininfo -id "$1" | awk '/Absolute upper-left Y/ {print $4}')
    eval "$(xdotool getwindowgeometry --shell "$1")"
    local cx=$((ax - l + (WIDTH + l + r) / 2)) cy=$((ay - t + (HEIGHT + t + b) / 2))
    local sw sh
    sw=$(xdpyinfo | awk '/dimensions:/ {split($2, d, "x"); print d[1]}')
    sh=$(xdpyinfo | awk '/dimensions:/ {split($2, d, "x"); print d[2]}')
    [ $((cx - sw / 2)) -ge -1 ] && [ $((cx - sw / 2)) -le 1 ] && [ $((cy - sh / 2)) -ge -1 ] \
        && [ $((cy - sh / 2)) -le 1 ] || fail "$2: frame centre $cx,$cy, screen centre $((sw / 2)),$((sh / 2))"
}
# Closes window ID as its close box does (openbox's Alt+F4 sends the window
# the window manager's close request; xdotool's windowclose would destroy the
# native window under the program instead) and waits until no window matches
# PATTERN.
close_by_window_manager() {
    xdotool windowactivate --sync "$1" 2>/dev/null || true
    xdotool key alt+F4
    wait_no_windows "$2" 10 || fail "the window manager did not close $2"
}
# The windows the window manager manages, and the one of them on full screen.
clients() { xprop -root _NET_CLIENT_LIST | sed 's/.*# //; s/,//g'; }
full_screen_window() {
    for id in $(clients); do
        xprop -id "$id" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_FULLSCREEN && echo "$id"
    done
    return 0
}
# Fails unless window ID belongs to window OWNER: transient for it and left out
# of task bars.
owned_by() {
    local id="$1" owner="$2" what="$3"
    xprop -id "$id" WM_TRANSIENT_FOR | grep -q "# $(printf '0x%x' "$owner")$" \
        || fail "$what is not transient for the window it serves"
    xprop -id "$id" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR || fail "$what has a task bar entry"
}
# Waits for the dialog titled TITLE, fails unless it belongs to window OWNER,
# takes its picture and closes it with Escape.
check_dialog() {
    local title="$1" owner="$2" name="$3" dialog
    wait_windows "^$title\$" 1 20 || fail "the $name dialog did not appear"
    dialog=$(windows_named "^$title\$" | head -n 1)
    sleep 0.3
    owned_by "$dialog" "$owner" "the $name dialog"
    import -window root "$OUT/dialog_$name.png"
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    xdotool key Escape
    wait_no_windows "^$title\$" 10 || fail "Escape did not close the $name dialog"
}
# Fails unless the window belongs to the controller: transient for it, left
# out of task bars, and asking for no minimize and no maximize (the Motif
# functions; openbox takes only the maximize from them and keeps minimize on
# every dialog, minimizing the controller along with it: see below).
owned_by_controller() {
    local id="$1" what="$2" functions
    owned_by "$id" "$CTRL_ID" "$what"
    functions=$(xprop -id "$id" _MOTIF_WM_HINTS | sed -n 's/.*= //p' | cut -d, -f2)
    [ -n "$functions" ] || fail "$what gives no Motif hints"
    [ $((functions & 0x19)) = 0 ] || fail "$what asks for minimize or maximize (Motif functions $functions)"
}
# Minimizes window ID as its title bar's button does, and fails unless the
# controller went with it (so nothing is hidden without a task bar entry) and
# the controller's task bar entry brings the controller back, active.
minimized_with_controller() {
    local id="$1" what="$2" active=""
    xdotool windowminimize "$id"
    wait_wm_state "$CTRL_ID" has _NET_WM_STATE_HIDDEN || fail "minimizing $what left the controller on screen"
    xdotool windowactivate --sync "$CTRL_ID" 2>/dev/null
    wait_wm_state "$CTRL_ID" lacks _NET_WM_STATE_HIDDEN || fail "the controller did not come back after $what"
    for _ in $(seq 30); do # activation follows the restore
        active=$(xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //')
        [ "$active" = "$(printf '0x%x' "$CTRL_ID")" ] && break
        sleep 0.1
    done
    [ "$active" = "$(printf '0x%x' "$CTRL_ID")" ] || fail "the controller back after $what is not active"
    sleep 0.5 # the window manager's restore animation, before the next click
}
# A message box: a dialog of one size, no maximize, wide enough that the
# title bar keeps room for "QDV" beside the icon and the three boxes (with
# openbox's default theme a box of 125 pixels shows "...", one of 149 "QDV").
# Owned by the controller, unless OWNER is "none" (the box of a second copy,
# which comes before that copy's controller and keeps its own entry).
# Takes its picture, then OK.
check_box() {
    local name="$1" owner="${2:-controller}" box
    wait_windows "$BOX" 1 10 || fail "no message box for $name"
    box=$(windows_named "$BOX" | head -n 1)
    sleep 0.3
    [ "$(window_type "$box")" = _NET_WM_WINDOW_TYPE_DIALOG ] || fail "box $name is no dialog"
    fixed_size "$box" "box $name"
    lacks_actions "$box" "box $name" MAXIMIZE_HORZ MAXIMIZE_VERT RESIZE
    if [ "$owner" = controller ]; then
        owned_by_controller "$box" "box $name"
    else
        xprop -id "$box" _NET_WM_STATE | grep -q SKIP_TASKBAR && fail "box $name has no task bar entry"
    fi
    eval "$(xdotool getwindowgeometry --shell "$box")"
    [ "$WIDTH" -ge 149 ] || fail "box $name is only $WIDTH pixels wide"
    import -window root "$OUT/box_$name.png"
    click_box_ok
}

start_program "$QDV"
sleep 1.2 # the frame is put round the window, and the window centred by it
[ "$(window_type "$CTRL_ID")" = _NET_WM_WINDOW_TYPE_NORMAL ] || fail "the controller is no main window"
fixed_size "$CTRL_ID" controller
lacks_actions "$CTRL_ID" controller MAXIMIZE_HORZ MAXIMIZE_VERT RESIZE
xprop -id "$CTRL_ID" _NET_WM_STATE | grep -q SKIP_TASKBAR && fail "the controller has no task bar entry"
frame_centred "$CTRL_ID" controller

# Minimized, the controller comes back from its task bar entry (as a task bar
# does: it asks the window manager to activate it).
xdotool windowminimize --sync "$CTRL_ID"
wait_wm_state "$CTRL_ID" has _NET_WM_STATE_HIDDEN || fail "the controller did not minimize"
xprop -root _NET_CLIENT_LIST | grep -q "$(printf '0x%x' "$CTRL_ID")" || fail "the controller is not in the client list"
xdotool windowactivate --sync "$CTRL_ID" 2>/dev/null
wait_wm_state "$CTRL_ID" lacks _NET_WM_STATE_HIDDEN || fail "the controller did not come back"
sleep 0.5 # the window manager's restore animation, before the next click

open_option
open_about
sleep 1.2
[ "$(window_type "$OPTION_ID")" = _NET_WM_WINDOW_TYPE_TOOLBAR ] || fail "the option window is no toolbar"
fixed_size "$OPTION_ID" "option window"
lacks_actions "$OPTION_ID" "option window" MINIMIZE MAXIMIZE_HORZ MAXIMIZE_VERT RESIZE
frame_centred "$OPTION_ID" "option window"
[ "$(window_type "$ABOUT_ID")" = _NET_WM_WINDOW_TYPE_DIALOG ] || fail "the About window is no dialog"
fixed_size "$ABOUT_ID" "About window"
lacks_actions "$ABOUT_ID" "About window" MAXIMIZE_HORZ MAXIMIZE_VERT RESIZE
owned_by_controller "$ABOUT_ID" "the About window"
frame_centred "$ABOUT_ID" "About window"
import -window root "$OUT/wm_windows.png"
# The About window has no task bar entry: minimized, it takes the controller
# along, and both come back from the controller's entry.
minimized_with_controller "$ABOUT_ID" "the About window"
wait_wm_state "$ABOUT_ID" lacks _NET_WM_STATE_HIDDEN || fail "the About window did not come back with the controller"
# And "info" brings it to the front, active.
click_twips "$CTRL_ID" 5947 1777 # "info"
active=""
for _ in $(seq 30); do # activation follows the restore
    active=$(xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //')
    [ "$active" = "$(printf '0x%x' "$ABOUT_ID")" ] && break
    sleep 0.1
done
[ "$active" = "$(printf '0x%x' "$ABOUT_ID")" ] || fail "info did not make the About window active"
xdotool windowclose "$ABOUT_ID"

# The open and colour dialogs belong to the controller, the save dialog to the
# display window it is opened from.
xdotool windowactivate --sync "$OPTION_ID" 2>/dev/null || true # above the controller
sleep 0.3
click_twips "$OPTION_ID" 1807 1147 # "displayback color"
check_dialog "Select Color" "$CTRL_ID" colour
close_by_window_manager "$OPTION_ID" "$OPTION"
click_twips "$CTRL_ID" 5947 370 # "open"
check_dialog "open file" "$CTRL_ID" open

# Every message box: a second copy's "already!", the two ends, a timer error
# and a refused file.
"$QDV" >"$OUT/qdv-hints-second.log" 2>&1 &
second=$!
PIDS+=("$second")
check_box already none
wait_windows "$CTRL" 2 15 || fail "the second copy did not go on after OK"
kill "$second"
wait_exit "$second" 10 || fail "the second copy did not end"
sleep 0.3
choose_file "$CLIP"
wait_windows "$DISP" 1 10 || fail "the display window did not appear"
sleep 0.5
DISP_ID=$(windows_named "$DISP" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$DISP_ID")"
xdotool mousemove --window "$DISP_ID" $((WIDTH / 2)) $((HEIGHT / 2)) click 3
sleep 0.5
xdotool key Down Return # "Save frame as PNG…"
check_dialog "Save frame as PNG" "$DISP_ID" save

# Full screen, the picture is a window of its own that belongs to the display
# window: the task bar still lists the controller and the display window only.
xdotool windowactivate --sync "$CTRL_ID" 2>/dev/null || true # above the display window
sleep 0.3
open_option
xdotool windowactivate --sync "$OPTION_ID" 2>/dev/null || true # above the controller
sleep 0.3
click_twips "$OPTION_ID" 367 1327 # "full screen"
for _ in $(seq 50); do
    full=$(full_screen_window)
    [ -n "$full" ] && break
    sleep 0.1
done
[ -n "$full" ] || fail "no window went full screen"
owned_by "$full" "$DISP_ID" "the full-screen picture"
# A task bar lists the windows without SKIP_TASKBAR, toolbars (the option
# window) left out.
listed=""
for id in $(clients); do
    xprop -id "$id" WM_CLASS | grep -q '"org.qdv.qdv"' || continue
    [ "$(window_type "$id")" = _NET_WM_WINDOW_TYPE_TOOLBAR ] && continue
    xprop -id "$id" _NET_WM_STATE | grep -q SKIP_TASKBAR || listed="$listed $(xprop -id "$id" WM_NAME | sed 's/.*= //')"
done
count=$(echo "$listed" | grep -o '"[^"]*"' | wc -l)
[ "$count" = 2 ] || fail "full screen, the task bar lists$listed"
import -window root "$OUT/wm_full_screen.png"
xdotool windowfocus --sync "$full" 2>/dev/null || true
xdotool key Escape
for _ in $(seq 50); do
    [ -z "$(full_screen_window)" ] && break
    sleep 0.1
done
[ -z "$(full_screen_window)" ] || fail "Escape did not leave full screen"
close_by_window_manager "$OPTION_ID" "$OPTION"
click_twips "$CTRL_ID" 3247 2047 # "<" at 0
check_box start_of_file
xdotool mousemove --window "$CTRL_ID" $((3907 / 15)) $((1575 / 15)) click --repeat 3 1
xdotool type "500"
check_box end_of_file
# A box minimized goes with the controller and is answered (it only informs,
# and nobody sees it); the controller comes back from its entry and works on.
xdotool mousemove --window "$CTRL_ID" $((3907 / 15)) $((1575 / 15)) click --repeat 3 1
xdotool type "600"
wait_windows "$BOX" 1 10 || fail "no second end of file box"
minimized_with_controller "$(windows_named "$BOX" | head -n 1)" "a message box"
wait_no_windows "$BOX" 5 || fail "the minimized box was not answered"
xdotool mousemove --window "$CTRL_ID" $((3907 / 15)) $((1575 / 15)) click --repeat 3 1
xdotool type "xyz"
click_twips "$CTRL_ID" 5107 787 # "timer play"
check_box timer_error
click_twips "$CTRL_ID" 5107 787 # "stop timer"
choose_file "$QDV_FIXTURE_DIR/bad_text.mp4"
check_box refused_file
echo "desktop window hints test passed"
