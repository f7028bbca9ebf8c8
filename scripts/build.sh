#!/usr/bin/env bash
# The normal build that the tests run from: build/, RelWithDebInfo, the program and every
# test, warnings as errors. Used by the lint and main stages, so whichever runs second
# finds it built.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
"$root/scripts/deps.sh" build test e2e wayland
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARNWICK_BUILD_APP=ON -DTARNWICK_BUILD_TESTS=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "${cached[@]}" >/dev/null
cmake --build "$root/build"
