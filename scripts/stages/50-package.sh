#!/usr/bin/env bash
# Desktop integration and the Debian package: the installed tree is valid, and the .deb's
# dependencies resolve and its program starts and closes cleanly. The package is never
# installed on this machine: apt only simulates the installation, and the package's files
# are unpacked into a throw-away folder, from which its program runs.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../lib.sh"
untranslated
"$root/scripts/deps.sh" build packaging e2e
# The package as README.md's "Installing on Linux" section builds it.
deb=$(bash "$root/scripts/deb.sh" "$root/build-deb")
build="$root/build-deb/build"
version=$(tarnwick_version)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "--- cmake --install into a staging folder"
DESTDIR="$scratch/staging" cmake --install "$build" >/dev/null
bash "$root/packaging/check-install.sh" "$scratch/staging/usr" "$version"

echo "--- Debian package"
[ "$(basename "$deb")" = "tarnwick_${version}_amd64.deb" ] || { echo "package is $deb" >&2; exit 1; }
dpkg-deb --info "$deb"
depends=$(dpkg-deb -f "$deb" Depends)
# dpkg-shlibdeps ran: the Qt libraries the program links are there with their versions.
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libc6; do
    [[ "$depends" == *"$lib ("* ]] || { echo "Depends lacks $lib" >&2; exit 1; }
done
[ "$(dpkg-deb -f "$deb" Recommends)" = "fonts-wine, qt6-wayland" ] ||
    { echo "Recommends is not fonts-wine and qt6-wayland" >&2; exit 1; }
[ -z "$(dpkg-deb -f "$deb" Homepage)" ] || { echo "the package names a homepage" >&2; exit 1; }

echo "--- apt resolves the package's dependencies (simulated: nothing is installed)"
(cd "$(dirname "$deb")" && apt-get -o Dpkg::Use-Pty=0 -s -q install "./$(basename "$deb")") |
    grep -E "^(Inst|Conf) tarnwick " || { echo "apt would not install the package" >&2; exit 1; }

echo "--- the package's files, unpacked into a throw-away folder"
dpkg-deb -x "$deb" "$scratch/root"
bash "$root/packaging/check-install.sh" "$scratch/root/usr" "$version"
TARNWICK_LAYOUT="$build/layout.json" /usr/bin/python3 "$root/packaging/smoke_test.py" "$scratch/root/usr/bin/tarnwick"

echo "--- hardening of the packaged program"
bash "$root/packaging/check-hardening.sh" "$scratch/root/usr/bin/tarnwick" "$build"

echo "--- lintian"
lintian --fail-on error,warning --display-info "$deb"
echo "--- package stage passed ($(basename "$deb"))"
