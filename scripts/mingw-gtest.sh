#!/usr/bin/env bash
# GoogleTest for 64-bit Windows, built with MinGW-w64 from Debian's source package into
# FOLDER/googletest (build-mingw/googletest by default), for
# -DGTest_DIR=FOLDER/googletest/lib/cmake/GTest. Every Windows stage shares it: it is built
# again only when the source package, the compiler or the toolchain file changed.
# Usage: scripts/mingw-gtest.sh [FOLDER]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-mingw}
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
stamp="$build/googletest.stamp"
want=$(dpkg-query -W -f='${Package} ${Version}\n' googletest g++-mingw-w64-x86-64-posix
    sha256sum "$toolchain" | cut -d' ' -f1)
if [ -f "$build/googletest/lib/cmake/GTest/GTestConfig.cmake" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$want" ]; then
    echo "GoogleTest for MinGW: up to date in $build/googletest"
    exit 0
fi
rm -rf "$build/googletest-build" "$build/googletest" "$stamp"
cmake -S /usr/src/googletest -B "$build/googletest-build" -G Ninja --toolchain "$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$build/googletest" \
    -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON >/dev/null
# At most two jobs: the machine is shared.
cmake --build "$build/googletest-build" -j2 --target install >/dev/null
echo "$want" >"$stamp"
echo "GoogleTest for MinGW: built into $build/googletest"
