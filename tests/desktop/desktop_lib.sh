# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers for the desktop tests: the real program in a real X window.
# Each test gets DISPLAY from the test command; without one it is skipped.
set -euo pipefail
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: skipped"; exit 77; }

OUT="${QDV_DESKTOP_OUT:-$PWD}"
mkdir -p "$OUT"
# Copies of the program see each other through the runtime folder: give this
# test a private one, so that other tests' copies do not count.
XDG_RUNTIME_DIR="$(mktemp -d)"
chmod 700 "$XDG_RUNTIME_DIR"
export XDG_RUNTIME_DIR
# And a private configuration home: no test reads what another run (or the
# user) left in ~/.config, and a test can see whether the program wrote there.
XDG_CONFIG_HOME="$(mktemp -d)"
export XDG_CONFIG_HOME
PIDS=()
# An X server started without -noreset resets when its last client leaves and
# drops a client that is still connecting then (the program fails to start):
# one client held for the whole test keeps the server from resetting.
xdotool sleep 86400 >/dev/null 2>&1 &
PIDS+=("$!")
# Ends this test's programs and waits for them, so that their windows are gone
# before the next test looks for its own.
cleanup_desktop() {
    for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${PIDS[@]}"; do
        for _ in $(seq 50); do
            kill -0 "$p" 2>/dev/null || break
            sleep 0.1
        done
    done
    rm -rf "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
}
trap cleanup_desktop EXIT

# Says what failed and keeps a picture of the screen at that moment.
fail() {
    echo "FAIL: $*"
    # What the program itself said, for a failure that only shows in CI.
    local log="$OUT/qdv-$(basename "$0" .sh).log"
    [ -s "$log" ] && { echo "--- the program's output:"; tail -n 20 "$log"; }
    import -window root "$OUT/failed-$(basename "$0" .sh).png" 2>/dev/null || true
    exit 1
}

# Prints the ids of the windows whose title matches the regular expression.
windows_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; }

# Waits until COUNT windows match, for up to SECONDS.
wait_windows() {
    local pattern="$1" count="$2" seconds="${3:-10}"
    local end=$((SECONDS + seconds))
    while [ $SECONDS -lt $end ]; do
        [ "$(windows_named "$pattern" | wc -l)" -ge "$count" ] && return 0
        sleep 0.1
    done
    return 1
}

# Waits until the process is gone, for up to SECONDS.
wait_exit() {
    local pid="$1" seconds="${2:-10}"
    local end=$((SECONDS + seconds))
    while [ $SECONDS -lt $end ]; do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    return 1
}

# Clicks at a place given in twips inside a window's client area (15 twips a pixel).
click_twips() {
    xdotool mousemove --window "$1" $(($2 / 15)) $(($3 / 15)) click 1
}

CTRL='^Q D V    \[Controller\]$'
DISP='^Q D V    \[Display\]$'
OPTION='^QDV    \[WMP Option\]$'
ABOUT='^Q D Z \[Information\]$'

BOX='^QDV$'

# True while a window manager runs: the root window names its check window and
# that window exists (one that ended can leave the name behind).
wm_running() {
    local id
    id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
    [ -n "$id" ] && xwininfo -id "$id" >/dev/null 2>&1
}

# Waits until a window manager runs on DISPLAY, for up to SECONDS (30 unless
# given): openbox takes a moment to claim the screen, many on a busy machine.
wait_wm() {
    local end=$((SECONDS + ${1:-30}))
    until wm_running; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.1
    done
}

# Waits until window ID's _NET_WM_STATE does (has) or does not (lacks) name
# STATE, for up to SECONDS: the window manager sets it a moment after it acts.
wait_wm_state() {
    local id="$1" want="$2" state="$3" seconds="${4:-5}"
    local end=$((SECONDS + seconds))
    while [ $SECONDS -lt $end ]; do
        if xprop -id "$id" _NET_WM_STATE 2>/dev/null | grep -q "$state"; then
            [ "$want" = has ] && return 0
        else
            [ "$want" = lacks ] && return 0
        fi
        sleep 0.1
    done
    return 1
}

# Waits until no window matches, for up to SECONDS.
wait_no_windows() {
    local pattern="$1" seconds="${2:-10}"
    local end=$((SECONDS + seconds))
    while [ $SECONDS -lt $end ]; do
        [ -z "$(windows_named "$pattern")" ] && return 0
        sleep 0.1
    done
    return 1
}

# Starts the program (with the arguments that follow) and waits for its
# controller. Sets QDV_PID and CTRL_ID.
start_program() {
    local qdv="$1"
    shift
    "$qdv" "$@" >"$OUT/qdv-$(basename "$0" .sh).log" 2>&1 &
    QDV_PID=$!
    PIDS+=("$QDV_PID")
    local end=$((SECONDS + 15))
    CTRL_ID=""
    while [ -z "$CTRL_ID" ] && [ $SECONDS -lt $end ]; do
        # This copy's controller, not one of another copy that is still closing.
        CTRL_ID=$(xdotool search --onlyvisible --pid "$QDV_PID" --name "$CTRL" 2>/dev/null | head -n 1 || true)
        [ -n "$CTRL_ID" ] || sleep 0.1
    done
    [ -n "$CTRL_ID" ] || fail "the controller window did not appear"
}

# Clicks "option" on the controller and waits for the option window. Sets OPTION_ID.
open_option() {
    click_twips "$CTRL_ID" 5947 1340
    wait_windows "$OPTION" 1 10 || fail "the option window did not appear"
    OPTION_ID=$(windows_named "$OPTION" | head -n 1)
}

# Clicks "info" on the controller and waits for the About window. Sets ABOUT_ID.
open_about() {
    click_twips "$CTRL_ID" 5947 1777
    wait_windows "$ABOUT" 1 10 || fail "the About window did not appear"
    ABOUT_ID=$(windows_named "$ABOUT" | head -n 1)
}

# Chooses a file in the real open dialog: "open", type the path, Enter.
choose_file() {
    click_twips "$CTRL_ID" 5947 370 # "open"
    wait_windows '^open file$' 1 20 || fail "the open dialog did not appear"
    local dialog
    dialog=$(windows_named '^open file$' | head -n 1)
    xdotool windowfocus --sync "$dialog"
    xdotool type --delay 2 "$1"
    xdotool key Return
    wait_no_windows '^open file$' 10 || fail "the open dialog did not close"
}

# Clicks the OK button of the message box that is open (centred at its foot)
# and waits until the box is gone.
click_box_ok() {
    local box
    box=$(windows_named "$BOX" | head -n 1)
    [ -n "$box" ] || fail "no message box to close"
    eval "$(xdotool getwindowgeometry --shell "$box")"
    xdotool mousemove --window "$box" $((WIDTH / 2)) $((HEIGHT - 20)) click 1
    wait_no_windows "$BOX" 5 || fail "OK did not close the message box"
}

# Starts the program, waits for its controller and opens a clip through the real
# open dialog. Sets QDV_PID, CTRL_ID and DISP_ID.
start_and_open() {
    start_program "$1"
    choose_file "$2"
    wait_windows "$DISP" 1 10 || fail "the display window did not appear"
    DISP_ID=$(windows_named "$DISP" | head -n 1)
}

# Writes a crop of the screen, given in client pixels of a window, to a file.
shoot_area() {
    local window="$1" x="$2" y="$3" w="$4" h="$5" file="$6"
    local ax ay
    ax=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $4}')
    ay=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ {print $4}')
    import -window root -crop "${w}x${h}+$((ax + x))+$((ay + y))" +repage "$file"
}

# True when two pictures are the same, pixel for pixel.
same_picture() {
    [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]
}

# Prints the frame number that the display window shows now.
shown_frame() {
    local shot="$OUT/shot-$$.png"
    sleep "${1:-0.4}"
    import -window root "$shot"
    eval "$(xdotool getwindowgeometry --shell "$DISP_ID")"
    "$FRAME_IN_SHOT" "$shot" "$X" "$Y" "$WIDTH" "$HEIGHT"
    rm -f "$shot"
}

# Prints the frame number that the display window shows, once it shows
# EXPECTED or after SECONDS (10) of looking: waits for the picture, not for
# a time, since a busy machine paints it late.
frame_becomes() {
    local expected="$1" seconds="${2:-10}" f=""
    local end=$((SECONDS + seconds))
    while :; do
        f=$(shown_frame 0.1)
        [ "$f" = "$expected" ] && break
        [ $SECONDS -lt $end ] || break
    done
    echo "$f"
}

# Prints the frame number that the display window shows once two looks in a
# row agree (for up to SECONDS, 10): the picture after the last of a run of
# changes whose end is not known, such as timed stepping just stopped.
settled_frame() {
    local seconds="${1:-10}" f="" last=""
    local end=$((SECONDS + seconds))
    while :; do
        f=$(shown_frame 0.3)
        [ -n "$f" ] && [ "$f" = "$last" ] && break
        [ $SECONDS -lt $end ] || break
        last="$f"
    done
    echo "$f"
}
