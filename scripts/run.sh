#!/usr/bin/env bash
# Builds Tarnwick in build-run/ (the program only; the tests' build/ is left alone) and
# starts it from the current folder. Without a usable display the program itself says why
# and ends with 1.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
build="$root/build-run"
"$root/scripts/deps.sh" build
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_BUILD_TESTS=OFF \
    "${cached[@]}" >/dev/null
cmake --build "$build" --target tarnwick
exec "$build/app/qt/tarnwick"
