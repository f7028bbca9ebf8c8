#!/usr/bin/env bash
# The sanitizer build: the program and every test with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer (preset "asan"), run by CTest. Any sanitizer report fails the
# stage, also one from a process whose exit code a test does not look at.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../lib.sh"
"$root/scripts/deps.sh" build test e2e hardening
cd "$root"
cmake --preset asan "${cached[@]}" >/dev/null
cmake --build --preset asan

# Reports go to files, one per process, besides failing the process that made them.
reports="$root/build-asan/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="log_path=$reports/asan"
export UBSAN_OPTIONS="log_path=$reports/ubsan"
status=0
# The Wayland tests run in the main stage only: the harness's compositors start the program
# without the preset's sanitizer settings, and at exit Qt 6.4's Wayland plugin leaves
# proxies that LeakSanitizer sees only as callocs of libwayland-client.
ctest --preset asan -E '^e2e_wayland$' || status=$?

shopt -s nullglob
found=("$reports"/*)
if [ ${#found[@]} -gt 0 ]; then
    for report in "${found[@]}"; do
        echo "--- $(basename "$report")"
        cat "$report"
    done
    echo "sanitizer reports: ${#found[@]}" >&2
    status=1
fi
exit $status
