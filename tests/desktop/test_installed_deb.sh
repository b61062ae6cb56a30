#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The .deb that CPack builds: its dependencies come from dpkg-shlibdeps, apt
# installs it, and the installed qdv starts and shows its controller (its
# picture goes to installed-controller.png in the build folder). Needs
# root (it installs into the system) and removes the package again when it
# was not installed before.
BUILD="$2" # $1, the program in the build folder, is not what this test starts
source "$(dirname "$0")/desktop_lib.sh"
[ "$(id -u)" -eq 0 ] || { echo "not root, cannot install a package: skipped"; exit 77; }
command -v apt-get >/dev/null || { echo "no apt-get: skipped"; exit 77; }

# Copies of this test in other checkouts on the same machine take turns: one
# must not remove the package while another starts it.
exec 9>/tmp/qdv-installed-deb-test.lock
flock 9

work="$(mktemp -d)"
installed_before=0
dpkg-query -W -f='${Status}' qdv 2>/dev/null | grep -q "install ok installed" && installed_before=1
cleanup_deb() {
    cleanup_desktop
    if [ "$installed_before" = 0 ]; then
        dpkg -r qdv >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup_deb EXIT

cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$work" >"$OUT/cpack.log" 2>&1 \
    || fail "cpack failed: $(tail -n 20 "$OUT/cpack.log")"
deb=$(ls "$work"/qdv_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no qdv_*.deb"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libqt6widgets6 libavcodec59 libavformat59; do
    grep -q "$lib" <<<"$depends" || fail "the package does not depend on $lib"
done

(cd "$work" && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=300 ./qdv_*.deb) >"$OUT/apt-install.log" 2>&1 \
    || fail "apt-get could not install the package: $(tail -n 20 "$OUT/apt-install.log")"
dpkg -L qdv | grep -qx /usr/bin/qdv || fail "the package has no /usr/bin/qdv"

start_program /usr/bin/qdv # fails when the installed qdv shows no controller
# The installed controller's picture, to compare its labels with the layout.
sleep 1 # its first paint; the picture is for a person to look at, not compared here
import -window "$CTRL_ID" "$OUT/installed-controller.png" 2>/dev/null || true
echo "desktop installed-package test passed"
