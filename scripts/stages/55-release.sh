#!/usr/bin/env bash
# The release files (scripts/release.sh):
# - reproducible: two runs in two fresh clones of this commit, in folders with other names,
#   one after the other, the second with another time zone, umask and language (French, in
#   LANG and LANGUAGE, as a French desktop and reprotest set them: a tool whose output is
#   read must speak English all the same), must give the same bytes for every file; when
#   they do not, diffoscope shows where they differ;
# - the zip holds the program, its readme, licence and third-party notices, and the bill
#   of materials describes every file with its checksum and is valid against CycloneDX's
#   schema (kept in packaging/schema, with its origin and licence);
# - the MSI installs, runs from its Start-menu shortcut and uninstalls under Wine;
# - signed with throw-away keys, the exe, the MSI and SHA256SUMS verify, and no key or
#   password shows in the output or the release folder.
# Only committed changes count: the clones are made from HEAD.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../lib.sh"
untranslated
"$root/scripts/deps.sh" build packaging windows win32 e2e release
# The French locale of the second run, made once on this machine (Debian's locales).
if ! grep -qx fr_FR.utf8 <<<"$(locale -a)"; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo sed -i 's/^# *\(fr_FR\.UTF-8 UTF-8\)$/\1/' /etc/locale.gen
    grep -qx 'fr_FR.UTF-8 UTF-8' /etc/locale.gen ||
        echo 'fr_FR.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
    $sudo locale-gen --keep-existing
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-release-check.XXXXXX")
cleanup() {
    # The throw-away keyring's agent, if signing started one.
    [ ! -d "$scratch/keys/gnupg" ] || GNUPGHOME="$scratch/keys/gnupg" gpgconf --kill gpg-agent || true
    rm -rf "$scratch"
}
trap cleanup EXIT
commit=$(git -C "$root" rev-parse HEAD)
clone() {
    git clone -q --no-local --no-checkout "$root" "$1"
    git -C "$1" checkout -q --detach "$commit"
}

echo "--- release, first run"
clone "$scratch/first"
(cd "$scratch/first" && umask 022 && TZ=UTC LC_ALL=C.UTF-8 scripts/release.sh "$scratch/dist-1")
echo "--- release, second run (another clone, time zone, language and umask)"
clone "$scratch/second-clone"
(cd "$scratch/second-clone" && umask 077 && env -u LC_ALL TZ=Pacific/Chatham LANG=fr_FR.UTF-8 \
    LANGUAGE=fr_FR:fr scripts/release.sh "$scratch/dist-2")

echo "--- the two runs' files"
(cd "$scratch/dist-1" && ls) >"$scratch/names-1"
(cd "$scratch/dist-2" && ls) >"$scratch/names-2"
diff -u "$scratch/names-1" "$scratch/names-2" || { echo "the runs made other files" >&2; exit 1; }
status=0
while read -r name; do
    if cmp -s "$scratch/dist-1/$name" "$scratch/dist-2/$name"; then
        echo "same: $name"
    else
        echo "DIFFERENT: $name" >&2
        diffoscope --no-progress "$scratch/dist-1/$name" "$scratch/dist-2/$name" || true
        status=1
    fi
done <"$scratch/names-1"
[ $status -eq 0 ] || exit 1
paste "$scratch/dist-1/SHA256SUMS" "$scratch/dist-2/SHA256SUMS" | column -t -s $'\t'
(cd "$scratch/dist-1" && sha256sum -c SHA256SUMS)

echo "--- the zip and the bill of materials"
version=$(tarnwick_version)
/usr/bin/python3 - "$scratch/dist-1/tarnwick-$version-win64.zip" <<'PY'
import sys, zipfile
names = sorted(n.split("/", 1)[1] for n in zipfile.ZipFile(sys.argv[1]).namelist())
want = ["", "LICENSE.txt", "README.txt", "THIRD-PARTY-NOTICES.txt", "tarnwick.exe"]
assert names == want, f"the zip holds {names}, not {want}"
PY
schema="$root/packaging/schema"
(cd "$schema" && sha256sum --quiet -c SHA256SUMS)
/usr/bin/python3 "$root/packaging/sbom.py" check "$scratch/dist-1" "$schema"

echo "--- the MSI under Wine"
# The inspector as the win32 stage builds it (it reads the window's table), with the
# shared MinGW GoogleTest that configuring the tests asks for.
tools="$root/build-release/tools"
configure_mingw_tests "$tools" -DCMAKE_BUILD_TYPE=Release
cmake --build "$tools" -j2 --target inspect >/dev/null
inspect="$tools/tests/win32/inspect.exe"
(cd "$root/tests/win32" && TARNWICK_MSI="$scratch/dist-1/tarnwick-$version-win64.msi" \
    TARNWICK_INSPECT="$inspect" TARNWICK_E2E_ARTIFACTS="$root/build-release/artifacts" \
    PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m unittest -v test_wine_msi)

echo "--- signed release with throw-away keys"
keys="$scratch/keys"
mkdir -m 700 "$keys"
# A root, and a code-signing certificate it issued, in a PKCS#12 file with a password.
head -c 24 /dev/urandom | base64 >"$keys/password"
openssl req -x509 -newkey rsa:3072 -nodes -keyout "$keys/root.key" -out "$keys/root.pem" \
    -days 2 -subj "/CN=Tarnwick throw-away root" 2>/dev/null
openssl req -newkey rsa:3072 -nodes -keyout "$keys/sign.key" -out "$keys/sign.csr" \
    -subj "/CN=Tarnwick throw-away signer" 2>/dev/null
printf 'extendedKeyUsage=codeSigning\nkeyUsage=digitalSignature\n' >"$keys/ext"
openssl x509 -req -in "$keys/sign.csr" -CA "$keys/root.pem" -CAkey "$keys/root.key" \
    -CAcreateserial -days 2 -extfile "$keys/ext" -out "$keys/sign.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$keys/sign.key" -in "$keys/sign.pem" -certfile "$keys/root.pem" \
    -passout "file:$keys/password" -out "$keys/sign.p12"
# An OpenPGP key in a private keyring, its passphrase given through a file.
export GNUPGHOME="$keys/gnupg"
mkdir -m 700 "$GNUPGHOME"
echo allow-loopback-pinentry >"$GNUPGHOME/gpg-agent.conf"
head -c 24 /dev/urandom | base64 >"$keys/passphrase"
gpg --batch --quiet --pinentry-mode loopback --passphrase-file "$keys/passphrase" \
    --quick-generate-key "Tarnwick throw-away <release@tarnwick.invalid>" ed25519 sign 1d
key=$(gpg --batch --with-colons --list-secret-keys | awk -F: '/^fpr:/ {print $10; exit}')

(cd "$scratch/first" && TARNWICK_SIGN_PKCS12="$keys/sign.p12" \
    TARNWICK_SIGN_PASSWORD_FILE="$keys/password" TARNWICK_GPG_KEY="$key" \
    TARNWICK_GPG_PASSPHRASE_FILE="$keys/passphrase" \
    scripts/release.sh "$scratch/dist-signed") 2>&1 | tee "$scratch/signed.log"
signed="$scratch/dist-signed"
osslsigncode verify -CAfile "$keys/root.pem" -in "$signed/tarnwick-$version-win64.msi"
/usr/bin/python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))' \
    "$signed/tarnwick-$version-win64.zip" "tarnwick-$version-win64/tarnwick.exe" >"$scratch/signed.exe"
osslsigncode verify -CAfile "$keys/root.pem" -in "$scratch/signed.exe"
gpg --batch --verify "$signed/SHA256SUMS.asc" "$signed/SHA256SUMS"
(cd "$signed" && sha256sum -c SHA256SUMS)
/usr/bin/python3 "$root/packaging/sbom.py" check "$signed" "$schema"
# Signing changes only the Windows files.
for name in "tarnwick-$version.tar.xz" "tarnwick_${version}_amd64.deb"; do
    cmp "$scratch/dist-1/$name" "$signed/$name"
done
# No secret in the output or the release files: neither password nor any private key.
for secret in "$keys/password" "$keys/passphrase"; do
    if grep -rqF -f "$secret" "$scratch/signed.log" "$signed"; then
        echo "a password shows in the output or the release folder" >&2
        exit 1
    fi
done
if grep -rqa "PRIVATE KEY" "$scratch/signed.log" "$signed"; then
    echo "a private key shows in the output or the release folder" >&2
    exit 1
fi
echo "--- release stage passed"
