#!/usr/bin/env bash
# Makes every release file from the last commit, into dist/ (or OUTDIR):
#   tarnwick-<version>.tar.xz        the source as committed
#   tarnwick_<version>_amd64.deb     the Debian package (scripts/deb.sh)
#   tarnwick-<version>-win64.zip     the portable Windows program
#   tarnwick-<version>-win64.msi     the per-user Windows installer
#   tarnwick-<version>.cdx.json      the bill of materials (CycloneDX): every file above,
#                                    what is in the zip and the MSI, what tarnwick.exe is
#                                    linked with and what the .deb depends on
#   SHA256SUMS                       for sha256sum -c
# The programs are built from the source tarball, so the files hold what was committed.
# Every time in them is the last commit's (SOURCE_DATE_EPOCH): two runs on the same commit
# give the same bytes, whatever the folder, time, time zone, locale or umask.
#
# Usage: scripts/release.sh [OUTDIR]
#
# Signing, only when the keys are given through the environment (an unset name means no
# signature of that kind):
#   TARNWICK_SIGN_PKCS12          PKCS#12 file with the Authenticode key and certificate:
#                                 tarnwick.exe (in the zip and the MSI) and the MSI are signed
#   TARNWICK_SIGN_PASSWORD_FILE   file holding that file's password
#   TARNWICK_GPG_KEY              OpenPGP key id: SHA256SUMS.asc, a detached signature
#   TARNWICK_GPG_PASSPHRASE_FILE  file holding the key's passphrase, if it has one
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
dist=${1:-$root/dist}
"$root/scripts/deps.sh" build packaging windows win32 release

cd "$root"
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "release: uncommitted changes are left out: the release is made from HEAD" >&2
fi
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct HEAD)
# One order and format of names, numbers and dates. The caller's LANGUAGE is kept: each
# tool whose output is read fixes its own language (untranslated in lib.sh, and the link
# of tarnwick.exe, whose map is read), which the release stage's French run checks.
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
umask 022
version=$(tarnwick_version)

if [ -n "${TARNWICK_SIGN_PKCS12:-}" ] &&
    ! { [ -r "$TARNWICK_SIGN_PKCS12" ] && [ -r "${TARNWICK_SIGN_PASSWORD_FILE:-}" ]; }; then
    echo "release: TARNWICK_SIGN_PKCS12 needs TARNWICK_SIGN_PASSWORD_FILE, both readable" >&2
    exit 1
fi
authenticode() { # IN OUT: OUT is IN signed, or a copy of it without a key
    if [ -z "${TARNWICK_SIGN_PKCS12:-}" ]; then
        cp "$1" "$2"
        return
    fi
    osslsigncode sign -pkcs12 "$TARNWICK_SIGN_PKCS12" -readpass "$TARNWICK_SIGN_PASSWORD_FILE" \
        -h sha256 -n Tarnwick -in "$1" -out "$2" >/dev/null
    echo "release: signed $(basename "$2") (Authenticode)"
}

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-release.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Only the files a release makes are replaced: OUTDIR may hold other things.
mkdir -p "$dist"
dist=$(cd "$dist" && pwd)
rm -f "$dist"/tarnwick-*.tar.xz "$dist"/tarnwick_*.deb "$dist"/tarnwick-*-win64.zip \
    "$dist"/tarnwick-*-win64.msi "$dist"/tarnwick-*.cdx.json "$dist/SHA256SUMS" "$dist/SHA256SUMS.asc"

echo "--- source tarball"
tarball="$dist/tarnwick-$version.tar.xz"
# git takes each file's time from the commit; the umask fixes the modes; one xz thread
# gives the same stream on every machine.
git -c tar.umask=0022 archive --format=tar --prefix="tarnwick-$version/" HEAD | xz -T1 -9 >"$tarball"
tar -xJf "$tarball" -C "$work"
src="$work/tarnwick-$version"

echo "--- Debian package"
deb=$(bash "$src/scripts/deb.sh" "$work/deb")
cp "$deb" "$dist/"

echo "--- Windows program"
# Built as the win32 stage builds it (win32 thread model), and its link map checked
# against the third-party notices, which are made from it (tarnwick_notices).
configure_win32_program "$src" "$work/win32"
cmake --build "$work/win32" -j2 --target tarnwick tarnwick_notices
built="$work/win32/app/win32"
bash "$src/scripts/check-pe-hardening.sh" "$built/tarnwick.exe" "$work/win32"
mkdir "$work/files"
exe="$work/files/tarnwick.exe"
authenticode "$built/tarnwick.exe" "$exe"
texts=(README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt)
for text in "${texts[@]}"; do cp "$built/$text" "$work/files/"; done
(cd "$work/files" && python3 "$src/packaging/reproducible.py" zip \
    "$dist/tarnwick-$version-win64.zip" "tarnwick-$version-win64" tarnwick.exe "${texts[@]}")

echo "--- Windows installer"
# wixl writes the current time into the summary information and draws the package code
# at random: the time is frozen at the commit's and the code is made from the inputs.
frozen=(faketime -f "$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')")
# wixl reads the files named in the source from the folder it runs in, and puts their
# modification times into the cabinet.
cp "$src/packaging/tarnwick.wxs" "$src/packaging/icons/tarnwick.ico" "$work/files/"
chmod 644 "$work/files"/*
touch -d "@$SOURCE_DATE_EPOCH" "$work/files"/*
msi="$work/tarnwick.msi"
product_code=$(python3 "$src/packaging/reproducible.py" product-code "$version")
(cd "$work/files" && "${frozen[@]}" wixl -a x64 -D Version="$version" \
    -D ProductCode="$product_code" -D Exe=tarnwick.exe -D Icon=tarnwick.ico -o "$msi" tarnwick.wxs)
package_code=$(cd "$work/files" && python3 "$src/packaging/reproducible.py" package-code \
    tarnwick.exe tarnwick.ico tarnwick.wxs "${texts[@]}")
"${frozen[@]}" msibuild "$msi" -s "Tarnwick $version installer" "The Tarnwick developers" \
    "x64;1033" "$package_code"
authenticode "$msi" "$dist/tarnwick-$version-win64.msi"

echo "--- bill of materials and checksums"
made=("tarnwick-$version-win64.msi" "tarnwick-$version-win64.zip" "tarnwick-$version.tar.xz"
    "tarnwick_${version}_amd64.deb")
python3 "$src/packaging/sbom.py" write "$dist" "$version" "$built/tarnwick.map" "${made[@]}"
made+=("tarnwick-$version.cdx.json")
(cd "$dist" && sha256sum -- "${made[@]}" >SHA256SUMS)
if [ -n "${TARNWICK_GPG_KEY:-}" ]; then
    gpg_args=(--batch --yes --local-user "$TARNWICK_GPG_KEY" --armor --detach-sign)
    if [ -n "${TARNWICK_GPG_PASSPHRASE_FILE:-}" ]; then
        gpg_args+=(--pinentry-mode loopback --passphrase-file "$TARNWICK_GPG_PASSPHRASE_FILE")
    fi
    gpg "${gpg_args[@]}" --output "$dist/SHA256SUMS.asc" "$dist/SHA256SUMS"
    echo "release: signed SHA256SUMS (OpenPGP, key $TARNWICK_GPG_KEY)"
fi

echo "--- release files in $dist"
(cd "$dist" && ls -l --time-style=+ -- "${made[@]}" SHA256SUMS* && cat SHA256SUMS)
