#!/usr/bin/env bash
# Builds the Debian package, hardened and without the tests, into OUTDIR:
# OUTDIR/tarnwick_<version>_<arch>.deb. The build folder is OUTDIR/build.
# Usage: scripts/deb.sh OUTDIR
# It prints the package's path, alone on its standard output; the build's output goes to
# standard error, so that a caller keeping the path still shows why a build failed.
# Never through the compiler cache: the package is a release file.
# With SOURCE_DATE_EPOCH set, every time in the package is that time (scripts/release.sh).
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
# CPack reads what dpkg-shlibdeps and dpkg say.
untranslated
out=${1:?usage: scripts/deb.sh OUTDIR}
exec 3>&1 1>&2
"$root/scripts/deps.sh" build packaging
mkdir -p "$out"
out=$(cd "$out" && pwd)
build="$out/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DTARNWICK_BUILD_TESTS=OFF "${uncached[@]}" >/dev/null
cmake --build "$build" -j2
rm -f "$build"/tarnwick_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(echo "$build"/tarnwick_*.deb)
[ -f "$deb" ] || { echo "deb.sh: cpack made no package" >&2; exit 1; }
mv "$deb" "$out/"
echo "$out/$(basename "$deb")" >&3
