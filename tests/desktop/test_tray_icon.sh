#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The tray icon docks in a notification area that appears after the program
# started, and docks again when that panel is restarted. The panel is tint2,
# started here with its default configuration (which has a tray) and no
# window manager, so a window of the program whose parent is not the root
# window is the docked icon. Skipped where tint2 is missing.
QDV="$1"
source "$(dirname "$0")/desktop_lib.sh"
command -v tint2 >/dev/null || { echo "no tint2: skipped"; exit 77; }
wm_running && { echo "a window manager runs here: skipped"; exit 77; }

TRAY_PID=""
stop_tray() {
    if [ -n "$TRAY_PID" ]; then
        kill "$TRAY_PID" 2>/dev/null || true
        wait_exit "$TRAY_PID" 10 || kill -9 "$TRAY_PID" 2>/dev/null || true
    fi
    TRAY_PID=""
}
trap 'stop_tray; cleanup_desktop' EXIT
start_tray() {
    tint2 -c /etc/xdg/tint2/tint2rc >>"$OUT/tint2.log" 2>&1 &
    TRAY_PID=$!
}

ROOT=$(xwininfo -root | awk '/Window id:/ {print $4}')
# Prints the program's windows that sit inside another window than the root:
# with no window manager, only a docked tray icon does.
docked_icons() {
    local w parent
    for w in $(xdotool search --pid "$QDV_PID" 2>/dev/null || true); do
        parent=$(xwininfo -id "$w" -tree 2>/dev/null | awk '/Parent window id:/ {print $4}')
        [ -n "$parent" ] && [ "$parent" != "$ROOT" ] && echo "$w"
    done
    return 0
}
# Waits up to SECONDS for a docked icon (tint2 takes half a minute to start
# on a loaded machine: it builds its icon theme cache first).
wait_docked() {
    local end=$((SECONDS + $1))
    while [ $SECONDS -lt $end ]; do
        [ -n "$(docked_icons)" ] && return 0
        sleep 0.2
    done
    return 1
}

start_program "$QDV"
[ -z "$(docked_icons)" ] || fail "an icon is docked with no tray running"
start_tray
wait_docked 90 || fail "the icon did not dock in a tray started after the program"
import -window root "$OUT/tray_docked.png"

stop_tray
for _ in $(seq 50); do
    [ -z "$(docked_icons)" ] && break
    sleep 0.1
done
start_tray
wait_docked 90 || fail "the icon did not dock again after the tray restarted"
[ "$(docked_icons | wc -l)" -eq 1 ] || fail "more than one icon docked: $(docked_icons | tr '\n' ' ')"
echo "desktop tray icon test passed"
