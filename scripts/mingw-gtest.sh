#!/usr/bin/env bash
# GoogleTest for 64-bit Windows, built with MinGW-w64 from Debian's source package into
# FOLDER/googletest, for -DGTest_DIR=FOLDER/googletest/lib/cmake/GTest.
# Usage: scripts/mingw-gtest.sh FOLDER
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: scripts/mingw-gtest.sh FOLDER}
cmake -S /usr/src/googletest -B "$build/googletest-build" -G Ninja \
    --toolchain "$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$build/googletest" \
    -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON >/dev/null
# At most two jobs: the machine is shared.
cmake --build "$build/googletest-build" -j2 --target install >/dev/null
