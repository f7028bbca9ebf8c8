"""What the Windows program links in besides its own code, from its link map and
packaging/third-party.toml (the one list of components).

  thirdparty.py check MAP                  the link map against the list
  thirdparty.py notices MAP OUT VERSION    the check, then THIRD-PARTY-NOTICES.txt (CRLF)

MAP is GNU ld's map of tarnwick.exe (-Wl,-Map), read in the folder the link ran in. The
check fails, naming it, on every archive or object from outside the build that no
component claims, on every component of which nothing is linked, and on every archive
that is not a file of its component's Debian package.
"""

import fnmatch
import os
import re
import subprocess
import sys
import textwrap
import tomllib

HERE = os.path.dirname(os.path.abspath(__file__))
COMPONENTS = os.path.join(HERE, "third-party.toml")


class CheckError(Exception):
    pass


def load(path=COMPONENTS):
    with open(path, "rb") as f:
        data = tomllib.load(f)
    components = data.get("component", [])
    texts = data.get("text", {})
    for c in components:
        for key in ("id", "name", "package", "license", "archives", "texts"):
            if key not in c:
                raise CheckError(f"{path}: component {c.get('id', '?')} has no {key}")
        for t in c["texts"]:
            if t not in texts:
                raise CheckError(f"{path}: component {c['id']} names the unknown text {t}")
    return components, texts


_MEMBER = re.compile(r"^(\S+?\.a)\((.+?)\)(?:\s|$)")


def linked_inputs(map_text):
    """The linked files of a map: (path, member) for each archive member the link took
    and (path, None) for each object file loaded directly."""
    inputs = []
    lines = map_text.splitlines()
    in_members = False
    for line in lines:
        if line.startswith("Archive member included"):
            in_members = True
            continue
        if in_members:
            if line and not line[0].isspace():
                m = _MEMBER.match(line)
                if m:
                    inputs.append((m.group(1), m.group(2)))
                elif not line.startswith("Archive member"):
                    in_members = False
        if line.startswith("LOAD ") and re.search(r"\.(o|obj)$", line):
            inputs.append((line[5:].strip(), None))
    if not inputs:
        raise CheckError("the link map lists no linked file: is it GNU ld's map (-Wl,-Map)?")
    # In another language the archive members go unseen: they would be taken for unlinked.
    if "Linker script and memory map" not in lines:
        raise CheckError("the link map is not in English: the linker spoke the user's "
                         "language (link in the C locale, without LANGUAGE)")
    return inputs


def own(path):
    """Files of the build itself: the link runs in the build folder and names them
    relative to it."""
    return not os.path.isabs(path)


def claims(component, path, member):
    """How specifically the component claims the input: 2 for its member, 1 for the whole
    archive or object, 0 not at all."""
    name = os.path.basename(path)
    best = 0
    for pattern in component["archives"]:
        m = re.fullmatch(r"(.+?)\((.+)\)", pattern)
        if m:
            if member is not None and m.group(1) == name \
                    and fnmatch.fnmatchcase(member, m.group(2)):
                best = 2
        elif pattern == name:
            best = max(best, 1)
    return best


def untranslated():
    """The environment for a tool whose output is read: its messages in English, whatever
    the user's language (LANGUAGE, which gettext puts before LC_ALL, goes)."""
    env = dict(os.environ, LC_ALL="C.UTF-8")
    env.pop("LANGUAGE", None)
    return env


def dpkg_owners(paths):
    """The Debian package that installed each file, in one query (dpkg's is slow)."""
    real = {os.path.realpath(p): p for p in paths}
    proc = subprocess.run(["dpkg-query", "-S", *real], capture_output=True, text=True,
                          env=untranslated())
    found = {}
    for line in proc.stdout.splitlines():
        package, sep, path = line.partition(": ")
        if sep and path in real and "," not in package:
            found[real[path]] = package
    return found


def check(map_text, components, owners=dpkg_owners):
    """The components the map links, each as (component, sorted list of the archive and
    object names taken from it); raises CheckError naming every fault."""
    unclaimed = {}  # path: members no component claims
    faults = []
    taken = {c["id"]: set() for c in components}
    inputs = linked_inputs(map_text)
    package_of = owners(sorted({p for p, _ in inputs if not own(p)}))
    checked = set()
    for path, member in inputs:
        if own(path):
            continue
        name = os.path.basename(path)
        scored = [(claims(c, path, member), c) for c in components]
        best = max((s for s, _ in scored), default=0)
        if best == 0:
            unclaimed.setdefault(path, []).append(member)
            continue
        winners = [c for s, c in scored if s == best]
        if len(winners) > 1:
            faults.append(f"{name}({member}) is claimed by "
                          + " and ".join(c["id"] for c in winners))
            continue
        component = winners[0]
        if path not in checked:
            checked.add(path)
            if package_of.get(path) != component["package"]:
                faults.append(f"{name} comes from {package_of.get(path) or 'no Debian package'} "
                              f"({path}), not from {component['package']}, the package of "
                              f"{component['id']}")
        taken[component["id"]].add(name)
    for path, members in unclaimed.items():
        label = os.path.basename(path)
        if members != [None]:
            label += "(" + ", ".join(m for m in members if m) + ")"
        faults.append(f"{label} is linked into the program, but no component in "
                      f"{os.path.basename(COMPONENTS)} claims it ({path})")
    for c in components:
        if not taken[c["id"]]:
            faults.append(f"{c['id']} ({c['name']}) is in the notices, but nothing of it "
                          "is linked any more")
    if faults:
        raise CheckError("\n".join(faults))
    return [(c, sorted(taken[c["id"]])) for c in components]


def package_info(package):
    """The installed package's version and architecture."""
    out = subprocess.run(["dpkg-query", "-W", "-f=${Version} ${Architecture}", package],
                         capture_output=True, text=True, check=True,
                         env=untranslated()).stdout.split()
    return out[0], out[1]


def upstream_version(debian_version):
    """12.2.0-14+deb12u1 -> 12.2.0: the epoch and the Debian revision cut off."""
    version = debian_version.split(":", 1)[-1]
    return version.rsplit("-", 1)[0] if "-" in version else version


def dep5_license(text, name):
    """The text of the licence NAME in a machine-readable Debian copyright file."""
    for paragraph in re.split(r"\n\s*\n", text):
        lines = paragraph.split("\n")
        for i, line in enumerate(lines):
            if line == f"License: {name}" and i + 1 < len(lines) and lines[i + 1][:1] == " ":
                body = []
                for cont in lines[i + 1:]:
                    if cont[:1] != " ":
                        break
                    body.append("" if cont.strip() == "." else cont[1:])
                return textwrap.dedent("\n".join(body)).strip("\n")
    return None


def line_range(text, first, last):
    """The lines from the one that starts with FIRST to the next that ends with LAST."""
    lines = text.split("\n")
    for i, line in enumerate(lines):
        if line.startswith(first):
            for j in range(i, len(lines)):
                if lines[j].rstrip().endswith(last):
                    return "\n".join(lines[i:j + 1])
    return None


def text_of(key, source):
    with open(source["file"], encoding="utf-8") as f:
        whole = f.read()
    if "license" in source:
        found = dep5_license(whole, source["license"])
    else:
        found = line_range(whole, source["from"], source["to"])
    if not found:
        raise CheckError(f"text {key}: not found in {source['file']}")
    return found


def notices(linked, texts, version, package=package_info):
    """THIRD-PARTY-NOTICES.txt, with LF line ends."""
    out = [f"Tarnwick {version} for Windows: third-party notices",
           "",
           *textwrap.wrap(
               "tarnwick.exe holds Tarnwick's own code, under the MIT licence (LICENSE.txt), "
               "and the parts of the components below that it is statically linked with. "
               "They are taken from Debian's MinGW-w64 packages; each is listed with its "
               "version, licence and copyright, and its licence texts follow the list.", 78),
           ""]
    order = []
    for c, _ in linked:
        for t in c["texts"]:
            if t not in order:
                order.append(t)
    letters = {t: chr(ord("A") + i) for i, t in enumerate(order)}
    for n, (c, archives) in enumerate(linked, 1):
        debian_version, _ = package(c["package"])
        out += ["", f"{n}. {c['name']}", "",
                f"   Version:   {upstream_version(debian_version)}, from the Debian package",
                f"              {c['package']} {debian_version}",
                *textwrap.wrap(f"Licence:   {c['license']}", 75, initial_indent="   ",
                               subsequent_indent="              ")]
        out += ["   " + line for line in c["copyright"]]
        out += textwrap.wrap("Linked from: " + ", ".join(archives), 75,
                             initial_indent="   ", subsequent_indent="                ")
        out += [f"   Home page: {c['homepage']}",
                "   Licence texts: " + ", ".join(letters[t] for t in c["texts"]), ""]
        out += textwrap.wrap(" ".join(c["about"].split()), 78, initial_indent="   ",
                             subsequent_indent="   ")
    out += ["", "", "Licence texts", "============="]
    for t in order:
        source = texts[t]
        out += ["", "", f"{letters[t]}. {source['title']}",
                f"   (from {source['file']} on the build machine)", ""]
        out += text_of(t, source).split("\n")
    if any("GPL" in c["license"] for c, _ in linked):
        out += ["", "", *textwrap.wrap(
            "The GNU General Public License, version 3, is at "
            "https://www.gnu.org/licenses/gpl-3.0.html and version 2 at "
            "https://www.gnu.org/licenses/old-licenses/gpl-2.0.html.", 78)]
    return "\n".join(line.rstrip() for line in out) + "\n"


def main(argv):
    try:
        if len(argv) == 3 and argv[1] == "check":
            components, _ = load()
            with open(argv[2]) as f:
                linked = check(f.read(), components)
            for c, archives in linked:
                print(f"{c['id']}: {' '.join(archives)}")
        elif len(argv) == 5 and argv[1] == "notices":
            components, texts = load()
            with open(argv[2]) as f:
                linked = check(f.read(), components)
            with open(argv[3], "w", newline="\r\n") as f:
                f.write(notices(linked, texts, argv[4]))
            print(f"third-party notices: {', '.join(c['id'] for c, _ in linked)}")
        else:
            raise SystemExit(__doc__)
    except CheckError as e:
        sys.exit(f"{os.path.basename(argv[0])}: {argv[2]}:\n{e}")


if __name__ == "__main__":
    main(sys.argv)
