"""Compressed documentation for the Debian package, the same bytes on every build.

  debdoc.py changelog NEWS.md PACKAGE OUT.gz   Debian changelog made from NEWS.md
  debdoc.py gzip IN OUT.gz                     a file compressed as Debian wants it

NEWS.md has one "## VERSION (YYYY-MM-DD)" heading per release, newest first, each
followed by "- " items (continued on indented lines). Each entry's date is its release
date, so nothing depends on the time of the build.
"""

import datetime
import gzip
import re
import sys
import textwrap

MAINTAINER = "The Tarnwick developers <>"


def changelog(news, package):
    entries = []
    for line in news.splitlines():
        heading = re.fullmatch(r"## (\S+) \((\d{4})-(\d\d)-(\d\d)\)", line.strip())
        if heading:
            version, *ymd = heading.groups()
            date = datetime.datetime(*map(int, ymd), 12, tzinfo=datetime.timezone.utc)
            entries.append((version, date, []))
        elif entries and line.startswith("- "):
            entries[-1][2].append(line[2:].strip())
        elif entries and entries[-1][2] and line.startswith("  ") and line.strip():
            entries[-1][2][-1] += " " + line.strip()
    if not entries:
        raise SystemExit("debdoc: no release heading in NEWS.md")
    out = []
    for version, date, items in entries:
        if not items:
            raise SystemExit(f"debdoc: release {version} lists no change")
        out.append(f"{package} ({version}) unstable; urgency=medium\n")
        for item in items:
            out.append(textwrap.fill(item, 80, initial_indent="  * ",
                                     subsequent_indent="    "))
        out.append(f"\n -- {MAINTAINER}  {date.strftime('%a, %d %b %Y %H:%M:%S +0000')}\n")
    return "\n".join(out)


def write_gz(data, path):
    # No file name and time in the header (gzip -n), the best compression (gzip -9).
    with open(path, "wb") as raw, gzip.GzipFile(fileobj=raw, mode="wb", filename="",
                                                mtime=0, compresslevel=9) as f:
        f.write(data)


def main(argv):
    if len(argv) == 5 and argv[1] == "changelog":
        with open(argv[2], encoding="utf-8") as f:
            write_gz(changelog(f.read(), argv[3]).encode(), argv[4])
    elif len(argv) == 4 and argv[1] == "gzip":
        with open(argv[2], "rb") as f:
            write_gz(f.read(), argv[3])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
