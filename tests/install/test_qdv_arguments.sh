#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# qdv's command line where there is no display: --help and --version print to
# stdout and end with status 0 before any window system starts; a wrong
# option prints the reason and the usage to stderr and ends with status 2.
set -euo pipefail
qdv="$1"
version="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# No display of any kind, and no platform chosen for it.
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$qdv" "$@" >"$work/out" 2>"$work/err"; }

for help in --help -h; do
    run "$help" || fail "qdv $help ended with status $?: $(cat "$work/err")"
    grep -q '^Usage: .*qdv \[options\] \[file\]' "$work/out" || fail "qdv $help printed: $(cat "$work/out")"
    grep -q -- '--version' "$work/out" || fail "qdv $help does not name --version"
    [ ! -s "$work/err" ] || fail "qdv $help wrote to stderr: $(cat "$work/err")"
done
run --version || fail "qdv --version ended with status $?: $(cat "$work/err")"
[ "$(cat "$work/out")" = "QDV $version" ] || fail "qdv --version printed: $(cat "$work/out")"

set +e
run --no-such-option
status=$?
set -e
[ "$status" = 2 ] || fail "a wrong option ended with status $status, not 2"
grep -q 'no-such-option' "$work/err" || fail "the reason is not on stderr: $(cat "$work/err")"
grep -q '^Usage: ' "$work/err" || fail "the usage is not on stderr: $(cat "$work/err")"
[ ! -s "$work/out" ] || fail "a wrong option wrote to stdout: $(cat "$work/out")"
echo "qdv arguments test passed"
