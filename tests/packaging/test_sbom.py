"""The release's bill of materials (packaging/sbom.py): written from the release files, it
describes each with its real checksum, the zip's files too, and the same files give the
same bytes; its check finds a file changed, added or left out. The release stage checks
the real one, and validates it against CycloneDX's schema.
"""

import os
import shutil
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "packaging"))
import sbom  # noqa: E402
import thirdparty  # noqa: E402

NAMES = ["tarnwick-1.0.0.tar.xz", "tarnwick_1.0.0_amd64.deb", "tarnwick-1.0.0-win64.zip"]
DEPENDS = ["libc6 (>= 2.34)", "libqt6widgets6 (>= 6.1.2)", "fonts-wine | fonts-dejavu"]


def write_zip(path, files):
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("tarnwick-1.0.0-win64/", b"")
        for name, data in files.items():
            z.writestr(f"tarnwick-1.0.0-win64/{name}", data)


class BillOfMaterials(unittest.TestCase):
    def setUp(self):
        self.dist = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dist)
        self.populate()
        components, _ = thirdparty.load()
        self.linked = [(c, [c["archives"][0]]) for c in components]
        os.environ["SOURCE_DATE_EPOCH"] = "1765843200"

    def populate(self):
        for name in os.listdir(self.dist):
            os.remove(os.path.join(self.dist, name))
        for name in NAMES[:2]:
            with open(os.path.join(self.dist, name), "wb") as f:
                f.write(name.encode())
        write_zip(os.path.join(self.dist, NAMES[2]),
                  {"tarnwick.exe": b"MZ", "LICENSE.txt": b"MIT\r\n"})

    def write(self):
        bom = sbom.describe(self.dist, NAMES, "1.0.0", self.linked,
                            package_info=lambda package: ("12.2.0-14+deb12u1", "all"),
                            depends=lambda path: DEPENDS)
        with open(os.path.join(self.dist, "tarnwick-1.0.0.cdx.json"), "w") as f:
            f.write(sbom.dump(bom))
        return bom

    def test_every_file_is_described_with_its_checksum_and_the_exe_with_its_parts(self):
        bom = self.write()
        self.assertEqual(sbom.check(self.dist), [])
        self.assertEqual(bom["metadata"]["timestamp"], "2025-12-16T00:00:00Z")
        zip_entry = next(c for c in bom["components"] if c["name"] == NAMES[2])
        self.assertEqual(sorted(p["name"] for p in zip_entry["components"]),
                         ["LICENSE.txt", "tarnwick.exe"])
        graph = {d["ref"]: d["dependsOn"] for d in bom["dependencies"]}
        self.assertEqual(graph[f"{NAMES[2]}/tarnwick.exe"],
                         [f"static:{c['id']}" for c, _ in self.linked])
        self.assertEqual(graph[NAMES[1]], ["depends:libc6", "depends:libqt6widgets6",
                                           "depends:fonts-wine", "depends:fonts-dejavu"])
        refs = {c["bom-ref"]: c for c in bom["components"]}
        libstdcxx = refs["static:libstdc++"]
        self.assertEqual(libstdcxx["version"], "12.2.0")
        self.assertTrue(libstdcxx["purl"].startswith(
            "pkg:deb/debian/g++-mingw-w64-x86-64-win32@12.2.0-14%2Bdeb12u1?arch=all"))
        self.assertEqual(libstdcxx["licenses"], [{"expression": self.linked[-1][0]["license"]}])

    def test_the_same_files_give_the_same_bytes_and_another_file_another_serial(self):
        first = sbom.dump(self.write())
        self.assertEqual(sbom.dump(self.write()), first)
        with open(os.path.join(self.dist, NAMES[0]), "ab") as f:
            f.write(b"!")
        self.assertNotEqual(self.write()["serialNumber"], sbom.json.loads(first)["serialNumber"])

    def test_the_check_finds_a_file_changed_added_or_gone(self):
        def change(name):
            with open(os.path.join(self.dist, name), "ab") as f:
                f.write(b"!")

        def rezip(name):
            write_zip(os.path.join(self.dist, name),
                      {"tarnwick.exe": b"MZ!", "LICENSE.txt": b"MIT\r\n"})

        cases = [
            ("a file changed", lambda: change(NAMES[1]),
             [f"{NAMES[1]}: the described SHA-256 is not the file's"]),
            ("a file in the zip changed", lambda: rezip(NAMES[2]),
             [f"{NAMES[2]}: the described SHA-256 is not the file's",
              f"{NAMES[2]}: tarnwick.exe is not described with its SHA-256"]),
            ("a file added", lambda: change("tarnwick-1.0.0-win64.msi.part"),
             ["tarnwick-1.0.0-win64.msi.part is not described"]),
            ("a file gone", lambda: os.remove(os.path.join(self.dist, NAMES[0])),
             [f"{NAMES[0]} is described but not in {self.dist}"]),
            ("the checksum list and its signature need none",
             lambda: (change("SHA256SUMS"), change("SHA256SUMS.asc")), []),
        ]
        for name, damage, faults in cases:
            with self.subTest(name):
                self.populate()
                self.write()
                damage()
                self.assertEqual(sbom.check(self.dist), faults)


if __name__ == "__main__":
    unittest.main()
