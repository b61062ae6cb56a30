#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The .deb that CPack builds passes lintian with no error and no warning (its
# output goes into the test log), depends on the fonts the windows are laid
# out for, and its metainfo's release is the changelog's newest version and
# date, whatever day it is built.
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
command -v lintian >/dev/null || fail "lintian is missing (scripts/setup installs it)"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 \
    || fail "cpack failed: $(tail -n 20 "$work/cpack.log")"
deb=$(ls "$work"/qdv_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no qdv_*.deb"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for font in fonts-ipafont-gothic fonts-noto-cjk; do
    grep -qw "$font" <<<"$depends" || fail "the package does not depend on $font"
done

# The release in the metainfo is the changelog's newest entry.
dpkg-deb -x "$deb" "$work/root"
changelog=$(gzip -dc "$work/root/usr/share/doc/qdv/changelog.gz")
version=$(echo "$changelog" | sed -n '1s/^qdv (\([^)]*\)).*/\1/p')
date=$(date -u -d "$(echo "$changelog" | sed -n 's/^ -- .*>  //p' | head -n 1)" +%Y-%m-%d)
[ "$version" = "$(dpkg-deb -f "$deb" Version)" ] || fail "changelog $version, package $(dpkg-deb -f "$deb" Version)"
grep -q "<release version=\"$version\" date=\"$date\"/>" \
    "$work/root/usr/share/metainfo/org.qdv.qdv.metainfo.xml" \
    || fail "the metainfo's release is not $version of $date: $(grep '<release ' "$work/root/usr/share/metainfo/org.qdv.qdv.metainfo.xml")"

# Every tag lintian shows, info included, for the log; errors and warnings fail.
echo "lintian $(lintian --version | awk '{print $2}') on $(basename "$deb"):"
set +e
lintian --display-info --fail-on error,warning "$deb" 2>&1 | grep -v 'running with root privileges'
status=${PIPESTATUS[0]}
set -e
[ "$status" = 0 ] || fail "lintian found errors or warnings (above)"
echo "lintian: no errors, no warnings"
