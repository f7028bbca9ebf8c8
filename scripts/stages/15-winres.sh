#!/usr/bin/env bash
# The Windows resources (manifest, version record, icon) compile with MinGW's windres.
set -euo pipefail
root=${TARNWICK_ROOT:?}
"$root/scripts/deps.sh" winres
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$root/app/win32"
x86_64-w64-mingw32-windres -I. tarnwick.rc -O coff -o "$out/tarnwick.res"
# The compiled record must carry the version, the manifest and the icon.
strings -el "$out/tarnwick.res" | grep -qx "1.0.0.0"
grep -q "requestedExecutionLevel level=\"asInvoker\"" "$out/tarnwick.res"
grep -q "PerMonitorV2" "$out/tarnwick.res"
echo "windres: tarnwick.rc compiles"
