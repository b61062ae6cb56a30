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
PIDS=()
cleanup_desktop() {
    for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$XDG_RUNTIME_DIR"
}
trap cleanup_desktop EXIT

fail() { echo "FAIL: $*"; exit 1; }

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

# Starts the program, waits for its controller and opens a clip through the real
# open dialog: "open", type the path, Enter. Sets QDV_PID, CTRL_ID and DISP_ID.
start_and_open() {
    local qdv="$1" clip="$2"
    "$qdv" >"$OUT/qdv-$(basename "$0" .sh).log" 2>&1 &
    QDV_PID=$!
    PIDS+=("$QDV_PID")
    wait_windows "$CTRL" 1 15 || fail "the controller window did not appear"
    CTRL_ID=$(windows_named "$CTRL" | head -n 1)
    click_twips "$CTRL_ID" 5947 370 # "open"
    wait_windows '^open file$' 1 10 || fail "the open dialog did not appear"
    local dialog
    dialog=$(windows_named '^open file$' | head -n 1)
    xdotool windowfocus --sync "$dialog"
    xdotool type --delay 2 "$clip"
    xdotool key Return
    wait_windows "$DISP" 1 10 || fail "the display window did not appear"
    DISP_ID=$(windows_named "$DISP" | head -n 1)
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
