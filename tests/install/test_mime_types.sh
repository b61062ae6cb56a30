#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop entry offers QDV for every container the engine opens: each
# format of the engine's whitelist (src/media/media_input.cpp) has its MIME
# types in the entry's MimeType list, and the list names nothing else. A
# format added to the whitelist without its types here fails.
set -euo pipefail
top="$1"
fail() { echo "FAIL: $*"; exit 1; }

# The MIME types of each FFmpeg format name; "-" where the desktop has none
# for it (raw elementary streams and FFmpeg's own test containers have no
# registered type, so no file manager would offer them to any program).
declare -A types=(
    [mov]="video/quicktime" [mp4]="video/mp4" [m4a]="-" [3gp]="video/3gpp"
    [3g2]="video/3gpp2" [mj2]="video/mj2" [m4v]="video/mp4"
    [matroska]="video/x-matroska" [webm]="video/webm" [avi]="video/x-msvideo"
    [mpeg]="video/mpeg" [mpegvideo]="video/mpeg" [mpegts]="video/mp2t"
    [h264]="-" [hevc]="-" [nut]="-" [ivf]="-"
    [flv]="video/x-flv" [asf]="application/vnd.ms-asf video/x-ms-wmv"
    [ogg]="video/ogg video/x-ogm+ogg video/x-theora+ogg application/ogg"
    [mxf]="application/mxf" [dv]="video/dv" [rm]="application/vnd.rn-realmedia"
)

# The whitelist's text: the quoted pieces of its definition, joined.
whitelist=$(sed -n '/formatWhitelist =/,/;/p' "$top/src/media/media_input.cpp" \
    | grep -o '"[^"]*"' | tr -d '"\n')
[ -n "$whitelist" ] || fail "no format whitelist found in src/media/media_input.cpp"
echo "formats: $whitelist"
listed=$(sed -n 's/^MimeType=//p' "$top/packaging/org.qdv.qdv.desktop" | tr ';' '\n' | sed '/^$/d')
wanted=""
for format in ${whitelist//,/ }; do
    [ -n "${types[$format]+set}" ] || fail "the format $format has no entry in this test's table"
    for type in ${types[$format]}; do
        [ "$type" = - ] && continue
        wanted+="$type"$'\n'
        grep -qx "$type" <<<"$listed" || fail "the desktop entry lacks $type (format $format)"
    done
done
for type in $listed; do
    grep -qx "$type" <<<"$wanted" || fail "the desktop entry names $type, which no accepted format gives"
done
echo "MimeType covers every accepted format: $(echo "$listed" | wc -l) types"
