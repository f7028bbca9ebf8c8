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
want="$("$wine" --version) uid $(id -u) own home"
if [ ! -d "$template" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$want" ]; then
    echo "Setting up the shared Wine prefix in $template"
    rm -rf "$template" "$template.home" "$stamp"
    mkdir -p "$template" "$template.home"
    (
        wine_env "$template"
        # wineboot links the prefix's Desktop and Documents to folders of HOME: a home of
        # the template's own outlives the caller's (a private display's HOME is removed
        # with it, and a dangling Desktop made every save dialog crash), and keeps Wine's
        # menu entries out of the user's.
        export HOME="$template.home"
        unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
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
