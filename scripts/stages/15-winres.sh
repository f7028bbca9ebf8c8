#!/usr/bin/env bash
# The Windows resources (manifest, version record, icon) compile with MinGW's windres. The
# version header and the manifest are made by CMake from project()'s version.
set -euo pipefail
root=${TARNWICK_ROOT:?}
"$root/scripts/deps.sh" build winres
build="$root/build-winres"
cmake -S "$root" -B "$build" -G Ninja -DTARNWICK_BUILD_APP=OFF -DTARNWICK_BUILD_TESTS=OFF >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$root/app/win32"
# The made files come first: windres looks for the manifest in the include folders too.
x86_64-w64-mingw32-windres -I"$build/app/win32" -I. tarnwick.rc -O coff -o "$out/tarnwick.res"
# The compiled record must carry the version, the manifest and the icon.
strings -el "$out/tarnwick.res" | grep -qx "$version.0" || {
    echo "the version record does not say $version.0" >&2
    exit 1
}
grep -q "assemblyIdentity type=\"win32\" name=\"Tarnwick.Tarnwick\" version=\"$version.0\"" \
    "$out/tarnwick.res"
grep -q "requestedExecutionLevel level=\"asInvoker\"" "$out/tarnwick.res"
grep -q "PerMonitorV2" "$out/tarnwick.res"
echo "windres: tarnwick.rc compiles, version $version.0"
