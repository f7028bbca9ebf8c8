#!/usr/bin/env bash
# Desktop integration and the Debian package: the installed tree is valid, the program's
# accessibility tree is complete, and the .deb installs, starts and goes away again.
set -euo pipefail
root=${TARNWICK_ROOT:?}
"$root/scripts/deps.sh" build packaging
build="$root/build-deb"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DTARNWICK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

echo "--- cmake --install into a staging folder"
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
DESTDIR="$staging" cmake --install "$build" >/dev/null
bash "$root/packaging/check-install.sh" "$staging/usr" "$version"

echo "--- accessibility tree over AT-SPI"
TARNWICK_A11Y_REQUIRED=1 /usr/bin/python3 "$root/tests/a11y/a11y_test.py" "$build/app/qt/tarnwick"

echo "--- Debian package"
rm -f "$build"/tarnwick_*.deb
(cd "$build" && cpack -G DEB)
deb=$(echo "$build"/tarnwick_"$version"_*.deb)
[ -f "$deb" ] || { echo "no package $deb" >&2; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# dpkg-shlibdeps ran: the Qt libraries the program links are there with their versions.
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libc6; do
    [[ "$depends" == *"$lib ("* ]] || { echo "Depends lacks $lib" >&2; exit 1; }
done
[ "$(dpkg-deb -f "$deb" Recommends)" = fonts-wine ] || { echo "fonts-wine is not recommended" >&2; exit 1; }

echo "--- install, start and remove the package"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
apt_get() {
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 \
        -o Dpkg::Use-Pty=0 -y -q "$@"
}
installed() { dpkg-query -W -f='${Status}' tarnwick 2>/dev/null | grep -q "ok installed"; }
# Left behind by an interrupted run: the checks below must see this build's package.
if installed; then apt_get remove tarnwick; fi
trap 'if installed; then apt_get remove tarnwick >/dev/null; fi; rm -rf "$staging"' EXIT
(cd "$build" && apt_get install "./$(basename "$deb")")
bash "$root/packaging/check-install.sh" /usr "$version"
[ "$(command -v tarnwick)" = /usr/bin/tarnwick ] || { echo "tarnwick is not on PATH" >&2; exit 1; }
bash "$root/packaging/smoke-test.sh" tarnwick
apt_get remove tarnwick
if installed; then
    echo "tarnwick is still installed" >&2
    exit 1
fi
echo "--- package stage passed ($(basename "$deb"))"
