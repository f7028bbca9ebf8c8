# shellcheck shell=bash
# What the scripts and the stages share. Sourced, never run:
#   source "$(dirname "$0")/lib.sh"          (a script in scripts/)
#   source "$(dirname "$0")/../lib.sh"       (a stage in scripts/stages/)
# It sets `root`, the checkout this file is in, so that every script and every stage runs
# on its own, from any folder; a release made in a clone builds that clone.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The cross toolchain of every Windows build.
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

# A script that reads a tool's output fixes the tool's language first: binutils, dpkg, gpg
# and many more speak the user's language, and LANGUAGE, which GNU gettext puts before
# LC_ALL for any locale but C, would choose it even under LC_ALL=C.UTF-8. For the rest of
# the script and what it runs:
untranslated() {
    export LC_ALL=C.UTF-8
    unset LANGUAGE
}

# The version, written once, in project() in CMakeLists.txt.
# Usage: version=$(tarnwick_version)
tarnwick_version() {
    local file=$root/CMakeLists.txt version
    version=$(sed -n 's/^project(tarnwick VERSION \([0-9.]*\).*/\1/p' "$file")
    [ -n "$version" ] || { echo "no version in project() in $file" >&2; return 1; }
    echo "$version"
}

# Compiler cache for the test and development builds: ccache wherever it is installed
# (scripts/packages/build.txt), with ccache's own cache folder, outside the checkout
# (CCACHE_DIR, by default ~/.cache/ccache), so that a fresh clone on the same machine
# compiles only what changed. Paths are taken relative to the checkout, so that clones in
# other folders share the cache. TARNWICK_CCACHE=0 turns it off. Release builds
# (release.sh, deb.sh) never use it.
# Usage: cmake ... "${cached[@]}"   (a release build: "${uncached[@]}")
uncached=(-DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER=)
cached=("${uncached[@]}")
if [ "${TARNWICK_CCACHE:-1}" != 0 ] && command -v ccache >/dev/null; then
    cached=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
fi

# Wine, found where Debian puts it when it is not on the PATH: sets `wine` and `wineserver`
# (TARNWICK_WINE, when set, names the wine to use).
# shellcheck disable=SC2034 # used by the scripts that source this file
{
    wine=${TARNWICK_WINE:-$(command -v wine64 || echo /usr/lib/wine/wine64)}
    wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
}

# Exports the settings every Wine run of the tests uses, for the prefix PREFIX: no debug
# output, no .NET or HTML engine to offer, no display (the tests that need one start
# their own), and the C locale.
wine_env() {
    export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
    unset DISPLAY WAYLAND_DISPLAY
    # Wine takes Windows' language and code pages from the locale: English and 1252.
    untranslated
}

# GoogleTest for 64-bit Windows, built with MinGW-w64 from Debian's source package into
# build-mingw/googletest, which every Windows stage shares: it is built again only when the
# source package, the compiler or the toolchain file changed. It needs the posix thread
# model.
mingw_gtest() {
    local build="$root/build-mingw" stamp="$root/build-mingw/googletest.stamp" want
    want=$(dpkg-query -W -f='${Package} ${Version}\n' googletest g++-mingw-w64-x86-64-posix
        sha256sum "$toolchain" | cut -d' ' -f1)
    if [ -f "$build/googletest/lib/cmake/GTest/GTestConfig.cmake" ] &&
        [ "$(cat "$stamp" 2>/dev/null)" = "$want" ]; then
        echo "GoogleTest for MinGW: up to date in $build/googletest"
        return
    fi
    rm -rf "$build/googletest-build" "$build/googletest" "$stamp"
    cmake -S /usr/src/googletest -B "$build/googletest-build" -G Ninja --toolchain "$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$build/googletest" \
        -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON "${cached[@]}" >/dev/null
    cmake --build "$build/googletest-build" -j2 --target install >/dev/null
    echo "$want" >"$stamp"
    echo "GoogleTest for MinGW: built into $build/googletest"
}

# Configures BUILD as a MinGW-w64 build of this checkout with its tests (posix thread
# model), GoogleTest made first. Further arguments go to cmake.
# Usage: configure_mingw_tests BUILD [CMAKE_ARGUMENT...]
configure_mingw_tests() {
    local build=$1
    shift
    mingw_gtest
    cmake -S "$root" -B "$build" -G Ninja --toolchain "$toolchain" \
        -DGTest_DIR="$root/build-mingw/googletest/lib/cmake/GTest" "${cached[@]}" "$@" >/dev/null
}

# Configures BUILD as the Windows program is released, from SOURCE: the win32 thread model,
# Release, no tests. A folder configured with the other model is made anew. Further
# arguments go to cmake.
# Usage: configure_win32_program SOURCE BUILD [CMAKE_ARGUMENT...]
configure_win32_program() {
    local source=$1 build=$2
    shift 2
    grep -qs '^CMAKE_CXX_COMPILER:FILEPATH=.*-win32$' "$build/CMakeCache.txt" || rm -rf "$build"
    cmake -S "$source" -B "$build" -G Ninja --toolchain "$source/cmake/mingw-w64-x86_64.cmake" \
        -DTARNWICK_MINGW_THREADS=win32 -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BUILD_TESTS=OFF \
        "$@" >/dev/null
}
