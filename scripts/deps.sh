#!/usr/bin/env bash
# Installs the Debian packages that the named groups (scripts/packages/<group>.txt) need.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
packages=()
for group in "$@"; do
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] || packages+=("$pkg")
    done <"$here/packages/$group.txt"
done
missing=()
for pkg in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
# Another install on the same machine (a second checkout's tests) is waited for, not failed.
lock=(-o DPkg::Lock::Timeout=900)
$sudo apt-get "${lock[@]}" update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
