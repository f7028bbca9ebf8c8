#!/usr/bin/env bash
# Lint: the C++ sources are formatted (clang-format 14 with the repository's .clang-format),
# the shell scripts pass shellcheck, and the normal build (the one the main stage tests)
# compiles without a single warning.
set -euo pipefail
root=${TARNWICK_ROOT:?}
"$root/scripts/deps.sh" lint
cd "$root"
status=0

echo "--- clang-format"
mapfile -t sources < <(git ls-files -- '*.cpp' '*.h')
clang-format-14 --dry-run --Werror "${sources[@]}" || status=1

echo "--- shellcheck"
mapfile -t scripts < <(git ls-files -- '*.sh' '.ci/run')
shellcheck --external-sources "${scripts[@]}" || status=1

echo "--- build with warnings as errors"
bash "$root/scripts/build.sh" || status=1

[ $status -eq 0 ] && echo "lint: clean"
exit $status
