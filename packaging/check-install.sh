#!/usr/bin/env bash
# Checks an installed tree: the desktop entry, the AppStream data and the icons that
# `cmake --install` puts under PREFIX (for example DESTDIR/usr, or /usr after installing
# the package).
#
#   packaging/check-install.sh PREFIX [VERSION]
#
# VERSION, when given, must be the newest release that the AppStream data names and the
# version in the manual page's header.
set -euo pipefail
prefix=${1:?usage: check-install.sh PREFIX [VERSION]}
version=${2:-}
id=org.tarnwick.Tarnwick
desktop="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
copyright="$prefix/share/doc/tarnwick/copyright"
hicolor="$prefix/share/icons/hicolor"
man="$prefix/share/man/man1/tarnwick.1.gz"

fail() {
    echo "check-install: $*" >&2
    exit 1
}

for f in "$desktop" "$metainfo" "$copyright" "$man" "$prefix/bin/tarnwick"; do
    [ -f "$f" ] || fail "missing $f"
done
[ -x "$prefix/bin/tarnwick" ] || fail "$prefix/bin/tarnwick is not executable"

desktop-file-validate "$desktop" || fail "desktop entry is not valid"
appstreamcli validate --no-net "$metainfo" || fail "AppStream data is not valid"

# desktop-file-validate checks the syntax; these are the values the menu relies on.
key() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(key Name)" = Tarnwick ] || fail "Name is '$(key Name)'"
[ "$(key Exec)" = tarnwick ] || fail "Exec is '$(key Exec)'"
[ "$(key Icon)" = "$id" ] || fail "Icon is '$(key Icon)'"
[ "$(key Categories)" = "Utility;Security;" ] || fail "Categories are '$(key Categories)'"
[ -n "$(key Comment)" ] || fail "no Comment"

# The manual page's header: .TH TARNWICK 1 DATE "Tarnwick VERSION" ..., its date the
# release's date in the AppStream data (both from CMakeLists.txt).
if [ -n "$version" ]; then
    zcat "$man" | grep -q "^\.TH TARNWICK 1 [0-9-]* \"Tarnwick $version\" " ||
        fail "the manual page's header does not name version $version"
    man_date=$(zcat "$man" | sed -n 's/^\.TH TARNWICK 1 \([0-9-]*\) .*/\1/p')
    grep -q "<release version=\"$version\" date=\"$man_date\"" "$metainfo" ||
        fail "the manual page's date $man_date is not the date of release $version in $metainfo"
fi

# The licence, in Debian's machine-readable copyright format.
head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$copyright is not in the machine-readable format"
grep -qx 'License: MIT' "$copyright" || fail "$copyright does not name the MIT licence"

# The icons and the AppStream data, read as the software centre and the icon theme read
# them: every size in its folder at its real size, the SVG a well-formed SVG document,
# the AppStream id and launchable naming this desktop entry.
/usr/bin/python3 - "$hicolor" "$metainfo" "$id" "$version" <<'EOF' || fail "icons or AppStream data"
import struct, sys
import xml.etree.ElementTree as ET

hicolor, metainfo, app_id, version = sys.argv[1:]
problems = []

for size in (48, 256):
    path = f"{hicolor}/{size}x{size}/apps/{app_id}.png"
    try:
        with open(path, "rb") as f:
            head = f.read(24)
    except OSError as e:
        problems.append(str(e))
        continue
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        problems.append(f"{path} is not a PNG image")
        continue
    width, height = struct.unpack(">II", head[16:24])
    if (width, height) != (size, size):
        problems.append(f"{path} is {width}x{height}, not {size}x{size}")

svg = f"{hicolor}/scalable/apps/{app_id}.svg"
try:
    root = ET.parse(svg).getroot()
    if root.tag != "{http://www.w3.org/2000/svg}svg":
        problems.append(f"{svg}: root element is {root.tag}")
except (OSError, ET.ParseError) as e:
    problems.append(f"{svg}: {e}")

component = ET.parse(metainfo).getroot()
if component.findtext("id") != app_id:
    problems.append(f"AppStream id is {component.findtext('id')!r}")
launchable = component.find("launchable[@type='desktop-id']")
if launchable is None or launchable.text != app_id + ".desktop":
    problems.append("AppStream data does not launch " + app_id + ".desktop")
if component.findtext("project_license") != "MIT":
    problems.append(f"AppStream licence is {component.findtext('project_license')!r}")
releases = component.findall("releases/release")
if not releases:
    problems.append("AppStream data has no release")
elif version and releases[0].get("version") != version:
    problems.append(f"newest AppStream release is {releases[0].get('version')}, not {version}")

for p in problems:
    print("check-install: " + p, file=sys.stderr)
sys.exit(1 if problems else 0)
EOF

echo "check-install: $prefix is complete and valid"
