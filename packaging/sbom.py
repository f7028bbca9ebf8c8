"""The release's bill of materials, in CycloneDX 1.6 JSON (scripts/release.sh).

  sbom.py write DIST VERSION MAP FILE...   DIST/tarnwick-VERSION.cdx.json describing FILE...
  sbom.py check DIST [SCHEMA_DIR]          the bill of materials in DIST against the files

It describes each release file with its SHA-256; the files inside the zip and the MSI,
tarnwick.exe among them; the components linked statically into tarnwick.exe, from its
link map MAP and packaging/third-party.toml (as THIRD-PARTY-NOTICES.txt is), with their
Debian packages' versions; and the packages that the .deb depends on. Its time is
SOURCE_DATE_EPOCH and its serial number is made from its contents, so the same files give
the same bytes.

The check finds every file of DIST (but SHA256SUMS, its signature and the bill itself)
described with its real checksum, and the zip's and the MSI's files too; with SCHEMA_DIR,
the folder of CycloneDX's JSON schemas (bom-1.6, spdx and jsf), it validates the bill
against them, offline.
"""

import datetime
import glob
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile
import urllib.parse
import uuid
import warnings
import zipfile

import thirdparty

CYCLONEDX_VERSION = "1.6"
SCHEMA = "bom-1.6.SNAPSHOT.schema.json"
NOT_DESCRIBED = ("SHA256SUMS", "SHA256SUMS.asc")


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def file_hash(path):
    with open(path, "rb") as f:
        return sha256(f.read())


def hashes(digest):
    return [{"alg": "SHA-256", "content": digest}]


def zip_contents(path):
    """{name: SHA-256} of the files in a zip."""
    with zipfile.ZipFile(path) as z:
        return {os.path.basename(n): sha256(z.read(n)) for n in z.namelist()
                if not n.endswith("/")}


def msi_contents(path):
    """{name: SHA-256} of the files an MSI installs (msiextract, from msitools)."""
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["msiextract", "-C", tmp, os.path.abspath(path)], check=True,
                       stdout=subprocess.DEVNULL)
        found = {}
        for folder, _, files in os.walk(tmp):
            for name in files:
                found[name] = file_hash(os.path.join(folder, name))
        return found


def contents(path):
    if path.endswith(".zip"):
        return zip_contents(path)
    if path.endswith(".msi"):
        return msi_contents(path)
    return None


def deb_depends(path):
    """The .deb's Depends field as a list of relations."""
    field = subprocess.run(["dpkg-deb", "-f", path, "Depends"], capture_output=True,
                           text=True, check=True, env=thirdparty.untranslated()).stdout
    return [r.strip() for r in field.replace("\n", " ").split(",") if r.strip()]


def distro():
    try:
        with open("/etc/os-release") as f:
            fields = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    except OSError:
        return None
    name, version = fields.get("ID", "").strip('"'), fields.get("VERSION_ID", "").strip('"')
    return f"{name}-{version}" if name and version else None


def purl(package, version=None, arch=None):
    qualifiers = [("arch", arch), ("distro", distro())]
    query = "&".join(f"{k}={v}" for k, v in qualifiers if v)
    at = "@" + urllib.parse.quote(version, safe="") if version else ""
    return f"pkg:deb/debian/{package}{at}" + (f"?{query}" if query else "")


def static_component(component, archives, package_info):
    debian_version, arch = package_info(component["package"])
    return {
        "type": "library",
        "bom-ref": f"static:{component['id']}",
        "supplier": {"name": "Debian", "url": ["https://www.debian.org/"]},
        "publisher": component["publisher"],
        "name": component["name"],
        "version": thirdparty.upstream_version(debian_version),
        "description": " ".join(component["about"].split()),
        "licenses": [{"expression": component["license"]}],
        "copyright": "; ".join(component["copyright"]),
        "purl": purl(component["package"], debian_version, arch),
        "externalReferences": [{"type": "website", "url": component["homepage"]}],
        "properties": [
            {"name": "tarnwick:linkage", "value": "static, into tarnwick.exe"},
            {"name": "tarnwick:archives", "value": " ".join(archives)},
            {"name": "tarnwick:debian-package",
             "value": f"{component['package']} {debian_version}"},
        ],
    }


def depends_components(relations):
    """One component for each package a Depends relation names (alternatives too)."""
    found = {}
    for relation in relations:
        for alternative in relation.split("|"):
            name = re.match(r"\s*([^\s(:]+)", alternative).group(1)
            entry = found.setdefault(name, {
                "type": "library",
                "bom-ref": f"depends:{name}",
                "name": name,
                "purl": purl(name, arch="amd64"),
                "properties": [],
            })
            entry["properties"].append({"name": "tarnwick:debian-depends", "value": relation})
    return list(found.values())


def describe(dist, names, version, linked, package_info=thirdparty.package_info,
             depends=deb_depends, inside=contents):
    """The bill of materials (a dict) for the release files NAMES in DIST."""
    libraries = [static_component(c, archives, package_info) for c, archives in linked]
    static_refs = [s["bom-ref"] for s in libraries]
    components, dependencies = [], []
    for name in names:
        path = os.path.join(dist, name)
        entry = {"type": "file", "bom-ref": name, "name": name, "version": version,
                 "hashes": hashes(file_hash(path))}
        files = inside(path)
        if files is not None:
            entry["components"] = []
            for member, digest in sorted(files.items()):
                ref = f"{name}/{member}"
                part = {"type": "application" if member.endswith(".exe") else "file",
                        "bom-ref": ref, "name": member, "hashes": hashes(digest)}
                if member == "tarnwick.exe":
                    part["version"] = version
                    part["licenses"] = [{"license": {"id": "MIT"}}]
                    dependencies.append({"ref": ref, "dependsOn": static_refs})
                entry["components"].append(part)
        if name.endswith(".deb"):
            needed = depends_components(depends(path))
            dependencies.append({"ref": name, "dependsOn": [d["bom-ref"] for d in needed]})
            libraries += needed
        components.append(entry)
    stamp = datetime.datetime.fromtimestamp(int(os.environ["SOURCE_DATE_EPOCH"]),
                                            datetime.timezone.utc)
    bom = {
        "bomFormat": "CycloneDX",
        "specVersion": CYCLONEDX_VERSION,
        "serialNumber": "",
        "version": 1,
        "metadata": {
            "timestamp": stamp.strftime("%Y-%m-%dT%H:%M:%SZ"),
            "lifecycles": [{"phase": "build"}],
            "component": {
                "type": "application",
                "bom-ref": "tarnwick",
                "supplier": {"name": "The Tarnwick developers"},
                "name": "tarnwick",
                "version": version,
                "description": "Generates random passwords",
                "licenses": [{"license": {"id": "MIT"}}],
            },
        },
        "components": components + libraries,
        "dependencies": dependencies,
    }
    digest = sha256(json.dumps(bom, sort_keys=True).encode())
    bom["serialNumber"] = f"urn:uuid:{uuid.uuid5(uuid.NAMESPACE_URL, 'tarnwick:' + digest)}"
    return bom


def dump(bom):
    return json.dumps(bom, indent=2) + "\n"


def validate(bom, schema_dir):
    """Validates against CycloneDX's schema from SCHEMA_DIR; never looks anything up on
    the network."""
    import jsonschema

    def load(name):
        with open(os.path.join(schema_dir, name)) as f:
            return json.load(f)
    schema = load(SCHEMA)
    base = schema["$id"]
    store = {urllib.parse.urljoin(base, name): load(name)
             for name in os.listdir(schema_dir) if name.endswith(".schema.json")}
    store[base] = schema

    def offline(uri):
        raise jsonschema.RefResolutionError(f"{uri} is not among the schema files")
    with warnings.catch_warnings():
        # Debian 12's jsonschema has no other way to name the store.
        warnings.simplefilter("ignore", DeprecationWarning)
        resolver = jsonschema.RefResolver(base, schema, store=store,
                                          handlers={"http": offline, "https": offline})
    validator = jsonschema.Draft7Validator(
        schema, resolver=resolver, format_checker=jsonschema.Draft7Validator.FORMAT_CHECKER)
    errors = sorted(validator.iter_errors(bom), key=lambda e: list(e.absolute_path))
    return [f"{'/'.join(map(str, e.absolute_path)) or '(top)'}: {e.message}" for e in errors]


def sha256_of(entry):
    return next((h["content"] for h in entry.get("hashes", []) if h["alg"] == "SHA-256"), None)


def check(dist, schema_dir=None, inside=contents):
    """The faults of the bill of materials in DIST, as a list of messages."""
    boms = glob.glob(os.path.join(dist, "*.cdx.json"))
    if len(boms) != 1:
        return [f"{dist} holds {len(boms)} bills of materials (*.cdx.json), not one"]
    with open(boms[0]) as f:
        bom = json.load(f)
    faults = validate(bom, schema_dir) if schema_dir else []
    described = {c["name"]: c for c in bom.get("components", []) if c.get("type") == "file"}
    present = sorted(n for n in os.listdir(dist)
                     if n not in NOT_DESCRIBED and os.path.join(dist, n) != boms[0])
    for name in present:
        path = os.path.join(dist, name)
        entry = described.get(name)
        if entry is None:
            faults.append(f"{name} is not described")
            continue
        if sha256_of(entry) != file_hash(path):
            faults.append(f"{name}: the described SHA-256 is not the file's")
        files = inside(path)
        if files is not None:
            parts = {p["name"]: sha256_of(p) for p in entry.get("components", [])}
            for member in sorted(set(files) | set(parts)):
                if parts.get(member) != files.get(member):
                    faults.append(f"{name}: {member} is not described with its SHA-256")
    for name in sorted(set(described) - set(present)):
        faults.append(f"{name} is described but not in {dist}")
    return faults


def main(argv):
    if len(argv) >= 6 and argv[1] == "write":
        dist, version, map_path, names = argv[2], argv[3], argv[4], argv[5:]
        components, _ = thirdparty.load()
        with open(map_path) as f:
            linked = thirdparty.check(f.read(), components)
        out = os.path.join(dist, f"tarnwick-{version}.cdx.json")
        with open(out, "w") as f:
            f.write(dump(describe(dist, names, version, linked)))
        print(f"bill of materials: {os.path.basename(out)}")
    elif len(argv) in (3, 4) and argv[1] == "check":
        faults = check(argv[2], argv[3] if len(argv) == 4 else None)
        if faults:
            sys.exit("sbom.py: " + "\nsbom.py: ".join(faults))
        print(f"bill of materials in {argv[2]}: every file described with its checksum"
              + (", valid against CycloneDX's schema" if len(argv) == 4 else ""))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
