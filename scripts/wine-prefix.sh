#!/usr/bin/env bash
# Makes PREFIX a ready Wine prefix for the current user: a copy of one that wineboot set
# up once in build-mingw/wine-prefix (again only for another Wine or another user), so
# that the Windows stages share one set-up. The prefix is complete when this returns:
# wineboot leaves Wine's processes running, still writing the registry, and the template
# is copied only after the last of them and its server have ended.
# With --serve, a server for the new prefix keeps running until `wineserver -k`, and one
# program has started Wine's own services in it, so that each test program then starts in
# a fraction of a second.
# Usage: scripts/wine-prefix.sh PREFIX [--serve]
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
dest=${1:?usage: scripts/wine-prefix.sh PREFIX [--serve]}
template="$root/build-mingw/wine-prefix"
stamp="$template.stamp"
want="$("$wine" --version) uid $(id -u)"
if [ ! -d "$template" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$want" ]; then
    echo "Setting up the shared Wine prefix in $template"
    rm -rf "$template" "$stamp"
    mkdir -p "$template"
    (
        wine_env "$template"
        "$wine" wineboot --init >/dev/null 2>&1
        "$wineserver" -w
    )
    echo "$want" >"$stamp"
fi
rm -rf "$dest"
mkdir -p "$(dirname "$dest")"
# Wine's 700 MB of system files are linked, not copied: Wine never writes to them. The
# registry and the .ini files, which it rewrites, are copies of their own.
if cp -al "$template" "$dest" 2>/dev/null; then
    find "$dest" -type f \( -name '*.reg' -o -name '*.ini' -o -name '.update-timestamp' \) \
        -exec sh -c 'for f; do cp -p "$f" "$f.copy" && mv "$f.copy" "$f"; done' sh {} +
else
    rm -rf "$dest"
    cp -a "$template" "$dest"
fi
if [ "${2:-}" = --serve ]; then
    WINEPREFIX="$dest" "$wineserver" -p
    WINEPREFIX="$dest" "$wine" cmd /c exit </dev/null >/dev/null
fi
