#!/usr/bin/env bash
# The Qt-free core cross-built for 64-bit Windows with MinGW-w64; its tests (tests/core and
# tests/windows) run under Wine, in a private prefix in a temporary folder, with no display:
# once with Wine's default ANSI code page (1252) and once with the double-byte code page 932.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../lib.sh"
"$root/scripts/deps.sh" windows
build="$root/build-win"

# With GoogleTest for the target, shared with the win32 stage (build-mingw/). The tests of
# the Windows program's parts (appshell, win32) run in the win32 stage.
configure_mingw_tests "$build/core" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_BUILD_APP=OFF
cmake --build "$build/core" -j2 --target core_tests windows_tests
core_tests=(-L '^(core|windows)$')

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-wine.XXXXXX")
wine_env "$scratch/prefix"
as_user=()
user_dir=
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    [ ${#as_user[@]} -eq 0 ] || "${as_user[@]}" "$wineserver" -k 2>/dev/null || true
    rm -rf "$scratch" ${user_dir:+"$user_dir"}
}
trap cleanup EXIT

# One server for the whole run.
bash "$root/scripts/wine-prefix.sh" "$WINEPREFIX" --serve
# A drive of its own for the tests that need a drive root.
mkdir "$scratch/drive-t"
ln -s "$scratch/drive-t" "$WINEPREFIX/dosdevices/t:"
export TARNWICK_SCRATCH_DRIVE="T:\\"

ctest --test-dir "$build/core" --output-on-failure -j2 "${core_tests[@]}"

# Once more with a double-byte ANSI code page: Wine takes code page 932 from a Japanese locale,
# compiled into the scratch folder so that the system's own locales stay as they are.
echo "Running the core tests again with ANSI code page 932"
mkdir "$scratch/locales"
localedef --quiet -i ja_JP -f UTF-8 "$scratch/locales/ja_JP.UTF-8" || [ -d "$scratch/locales/ja_JP.UTF-8" ]
LOCPATH="$scratch/locales" LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 TARNWICK_EXPECT_ACP=932 \
    ctest --test-dir "$build/core" --output-on-failure -j2 "${core_tests[@]}"

# Wine lets root write a read-only file, so that case skips above when CI runs as root; run
# it once more as a plain user, from a copy of the (self-contained) test program.
if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1; then
    # In /tmp, which every user can reach, whatever the caller's TMPDIR.
    user_dir=$(mktemp -d /tmp/tarnwick-nobody.XXXXXX)
    chmod 755 "$user_dir"
    mkdir "$user_dir/tmp" "$user_dir/cache"
    cp "$build/core/tests/windows/windows_tests.exe" "$user_dir/"
    chown -R nobody "$user_dir"
    # Temporary and cache folders of the user's own: the caller's may admit only the caller,
    # and Wine's server cannot start without a folder of its own in TMPDIR.
    as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups
        env HOME="$user_dir" WINEPREFIX="$user_dir/prefix" TMPDIR="$user_dir/tmp"
        XDG_CACHE_HOME="$user_dir/cache")
    echo "Preparing a Wine prefix for user nobody"
    # To a file: Wine's own processes, which outlive wineboot, would hold a pipe open.
    "${as_user[@]}" "$wine" wineboot --init >"$scratch/wineboot-nobody.log" 2>&1 || {
        cat "$scratch/wineboot-nobody.log"
        echo "WINE FAILURE: no Wine prefix could be made for user nobody" >&2
        exit 1
    }
    "${as_user[@]}" "$wineserver" -w # the prefix is complete once wineboot's processes ended
    out=$("${as_user[@]}" "$root/scripts/wine-run.sh" "$user_dir/windows_tests.exe" \
        --gtest_filter='*ReadOnly*' 2>&1) || {
        echo "$out"
        exit 1
    }
    grep -q '^\[       OK \] WinTextFileTest.AReadOnlyFileCanBeReadButNotRewritten' <<<"$out" || {
        echo "$out"
        echo "the read-only case did not run as user nobody" >&2
        exit 1
    }
    echo "read-only file case passed as user nobody"
fi
