#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# cmake --install into a fresh prefix: the two programs, the icon in every size,
# the desktop entry, the metainfo, the README with its pictures beside the
# programs where the About window looks for it, the licence, the changelog and
# the two manual pages, compressed.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
expected=(
    bin/qdv bin/qdvtool
    share/icons/hicolor/scalable/apps/qdv.svg
    share/applications/org.qdv.qdv.desktop
    share/metainfo/org.qdv.qdv.metainfo.xml
    share/doc/qdv/README.md
    share/doc/qdv/copyright share/doc/qdv/changelog.gz
    share/man/man1/qdv.1.gz share/man/man1/qdvtool.1.gz
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x$size/apps/qdv.png")
done
for f in "${expected[@]}"; do
    [ -s "$prefix/$f" ] || fail "$f was not installed"
done
[ -x "$prefix/bin/qdv" ] && [ -x "$prefix/bin/qdvtool" ] || fail "the programs are not executable"
# The About window finds the README from the program's folder.
[ -s "$prefix/bin/../share/doc/qdv/README.md" ] || fail "no README beside the program"
cmp -s "$prefix/share/doc/qdv/README.md" "$(dirname "$0")/../../README.md" || fail "another README"
# Every picture the README shows is there beside it.
pictures=$(grep -o '](docs/[^)]*\.png)' "$prefix/share/doc/qdv/README.md" | sed 's/^](//; s/)$//')
[ -n "$pictures" ] || fail "the README shows no pictures"
for picture in $pictures; do
    [ -s "$prefix/share/doc/qdv/$picture" ] || fail "the README's $picture was not installed"
done
# Each PNG has the size its folder says; the SVG is a picture of the same icon.
for size in 16 48 256; do
    got=$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x$size/apps/qdv.png")
    [ "$got" = "${size}x$size" ] || fail "the ${size}-pixel icon is $got"
done
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/qdv.svg" || fail "the SVG is no SVG"
for page in qdv qdvtool; do
    gzip -dc "$prefix/share/man/man1/$page.1.gz" | grep -q "^\\.TH ${page^^} 1" || fail "$page.1.gz is no manual page"
done
gzip -dc "$prefix/share/doc/qdv/changelog.gz" | head -n 1 | grep -q '^qdv (' || fail "changelog.gz is no changelog"
grep -q '^License: GPL-3+' "$prefix/share/doc/qdv/copyright" || fail "the copyright file names no licence"
grep -qx 'Exec=qdv %f' "$prefix/share/applications/org.qdv.qdv.desktop" || fail "wrong Exec line"
# The tool runs from its new place and answers wrong arguments with its usage.
set +e
"$prefix/bin/qdvtool" 2>"$prefix/usage.txt"
status=$?
set -e
[ "$status" = 2 ] && grep -q '^usage: qdvtool' "$prefix/usage.txt" || fail "the installed qdvtool does not run"
echo "install test passed"
