#!/usr/bin/env bash
# Runs a Windows test program under Wine and tells a failure of Wine itself (the loader,
# the server, the prefix) apart from a failing test. CMake's cross-compiling emulator for
# the MinGW build (cmake/mingw-w64-x86_64.cmake), so every test CTest starts goes through it.
#
# A run that ends badly without one line of GoogleTest's output never reached the tests.
# When Wine shows that the failure is its own (the loader's exit codes, or a message of the
# loader or the server), it is reported as a Wine failure with those messages and run once
# more, with Wine's error messages on. Any other such run (the program itself crashing
# before its tests) is reported as it is and not retried, nor is a test that fails. A run
# that hangs (below) is killed and counts as a failure of Wine's, run once more.
# Usage: scripts/wine-run.sh PROGRAM.exe [ARGUMENTS...]
set -uo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
out=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
trap 'rm -f "$out"' EXIT

# A test program here runs in well under a second. One that has not ended after this long
# waits for a Wine server that has gone (it crashes now and then, leaving its clients
# blocked for ever): it is killed, so that the run cannot hang.
limit=${TARNWICK_WINE_TIMEOUT:-120}
run() {
    timeout -k 10 "$limit" "$wine" "$@" </dev/null >"$out" 2>&1
    status=$?
    cat "$out"
}

# Whether the program printed anything GoogleTest prints: a test list (--gtest_list_tests),
# a test's progress or a summary.
reached_tests() {
    grep -qE '^(\[ *(=+|-+|RUN|OK|FAILED|SKIPPED|PASSED) *\]|[A-Za-z_][A-Za-z0-9_/]*\.$)' "$out"
}

describe() { # PROGRAM LABEL
    local why="exit code $status"
    if [ "$status" -gt 128 ]; then
        why="killed by signal $((status - 128)) ($(kill -l "$((status - 128))" 2>/dev/null || echo '?'))"
    fi
    case $status in
    53) why="$why: the loader could not start the program" ;;
    126 | 127) why="$why: Wine itself could not be run" ;;
    esac
    if [ -s "$out" ]; then
        echo "wine-run: $2 in $1 ($why), no test output; Wine said:"
        grep -E '^(wine|wineserver|err|fixme|[0-9a-f]+:err)' "$out" | head -20 | sed 's/^/wine-run:   /'
    else
        echo "wine-run: $2 in $1 ($why), no output at all"
    fi
}

# Whether Wine itself says it failed.
wine_failed() {
    case $status in
    53 | 126 | 127) return 0 ;;
    esac
    grep -qE '^(wine|wineserver)(64)?:? ' "$out"
}

# Whether the program was killed for hanging (timeout's codes).
hung() { [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; }

run "$@"
if hung; then
    echo "wine-run: WINE FAILURE in $1: no end after ${limit}s (a Wine server that died leaves its clients waiting)" >&2
    echo "wine-run: running $1 once more, with WINEDEBUG=err+all" >&2
    WINEDEBUG=err+all run "$@"
    ! hung || echo "wine-run: $1 hung twice: this is no test result" >&2
    exit "$status"
fi
if [ "$status" -eq 0 ] || reached_tests; then
    exit "$status"
fi
if ! wine_failed; then
    describe "$1" "FAILURE BEFORE THE TESTS STARTED (not retried)" >&2
    exit "$status"
fi
describe "$1" "WINE FAILURE" >&2
echo "wine-run: running $1 once more, with WINEDEBUG=err+all" >&2
WINEDEBUG=err+all run "$@"
if [ "$status" -ne 0 ] && ! reached_tests; then
    describe "$1" "WINE FAILURE" >&2
    echo "wine-run: Wine failed twice: this is no test result" >&2
fi
exit "$status"
