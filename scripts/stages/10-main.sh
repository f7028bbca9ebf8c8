#!/usr/bin/env bash
# The normal build: unit, widget and end-to-end tests.
set -euo pipefail
root=${TARNWICK_ROOT:?}
"$root/scripts/deps.sh" build test e2e
build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j2
