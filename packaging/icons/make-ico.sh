#!/usr/bin/env bash
# Makes tarnwick.ico from tarnwick.svg: one image for each size Windows asks for at 100 %,
# 125 %, 150 % and 200 % (title bar, taskbar, Explorer), the 256-pixel one as PNG.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/../../scripts/deps.sh" icons
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
images=()
for size in 16 20 24 32 40 48 64; do
    rsvg-convert -w "$size" -h "$size" -o "$tmp/$size.png" "$here/tarnwick.svg"
    images+=("$tmp/$size.png")
done
rsvg-convert -w 256 -h 256 -o "$tmp/256.png" "$here/tarnwick.svg"
icotool -c -o "$here/tarnwick.ico" "${images[@]}" -r "$tmp/256.png"
icotool -l "$here/tarnwick.ico"
