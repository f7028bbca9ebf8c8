#!/usr/bin/env bash
# Lint: the C++ sources are formatted (clang-format 14 with the repository's .clang-format),
# the shell scripts pass shellcheck and the Python files flake8 (.flake8), the normal build
# (the one the main stage tests) compiles without a single warning, and clang-tidy
# (.clang-tidy) finds nothing in the program's sources: the core and the Qt program in
# that build, the core and the Win32 program as MinGW-w64 compiles them.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../lib.sh"
"$root/scripts/deps.sh" lint
cd "$root"
status=0

echo "--- clang-format"
mapfile -t sources < <(git ls-files -- '*.cpp' '*.h')
clang-format-14 --dry-run --Werror "${sources[@]}" || status=1

echo "--- shellcheck"
mapfile -t scripts < <(git ls-files -- '*.sh' '.ci/run')
shellcheck --external-sources "${scripts[@]}" || status=1

echo "--- flake8"
mapfile -t python < <(git ls-files -- '*.py')
flake8 "${python[@]}" || status=1

echo "--- build with warnings as errors"
bash "$root/scripts/build.sh" || status=1

echo "--- clang-tidy"
# The Windows sources need only a configured MinGW build: its compile commands and the
# version header.
tidy_win="$root/build-mingw/tidy"
cmake -S "$root" -B "$tidy_win" -G Ninja --toolchain "$toolchain" \
    -DTARNWICK_BUILD_TESTS=OFF >/dev/null
# MinGW's compiler is not one clang knows by name: the target tells it where the Windows
# headers are, and the compiler where its libstdc++ is.
mingw_args="--extra-arg=--target=x86_64-w64-mingw32"
while read -r dir; do
    [[ "$dir" != */c++* ]] || mingw_args+=" --extra-arg=-isystem$(realpath "$dir")"
done < <(x86_64-w64-mingw32-g++-posix -xc++ -E -v - </dev/null 2>&1 |
    sed -n '/^#include <...> search starts here/,/^End of search list/{//!p}')
# Each source once, from the first build that compiles it.
/usr/bin/python3 - "$root/build" "$tidy_win" "$mingw_args" >"$tidy_win/sources.txt" <<'PY'
import json, os, sys
seen = set()
for build, extra in zip(sys.argv[1:3], ("", sys.argv[3])):
    with open(os.path.join(build, "compile_commands.json")) as f:
        for entry in json.load(f):
            source = os.path.realpath(entry["file"])
            top = os.path.relpath(source).split(os.sep)[0]
            if top in ("rtl", "generator", "storage", "app") and source.endswith(".cpp") \
                    and source not in seen:
                seen.add(source)
                print("-p", build, extra, source)
PY
xargs -P2 -L1 clang-tidy-14 --quiet <"$tidy_win/sources.txt" || status=1

[ $status -eq 0 ] && echo "lint: clean"
exit $status
