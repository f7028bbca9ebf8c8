"""The link-map check behind THIRD-PARTY-NOTICES.txt (packaging/thirdparty.py): every
archive from outside the build that the link took must be claimed by a component of
packaging/third-party.toml and be a file of that component's Debian package, and every
component must still be linked.

By default the map is a small one in the form GNU ld writes, and the Debian packages are
the ones the components name; with TARNWICK_LINK_MAP the map is tarnwick.exe's own and the
packages are asked of dpkg (the win32 stage).
"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "packaging"))
import thirdparty  # noqa: E402

GCC = "/usr/lib/gcc/x86_64-w64-mingw32/12-win32/"
MINGW = GCC + "../../../../x86_64-w64-mingw32/lib/"

# The parts of a real map that the check reads, with its two layouts of an entry: the
# referencing file on the next line, or on the same one after a short member name.
MAP = f"""\
Archive member included to satisfy reference by file (symbol)

app/common/libappshell.a(layout.cpp.obj)
                              app/win32/CMakeFiles/tarnwick.dir/Unit1.cpp.obj (appshell::x)
rtl/librtl.a(paths.cpp.obj)   app/win32/CMakeFiles/tarnwick.dir/TApplication.cpp.obj (rtl::y)
{GCC}libssp.a(ssp.o)
                              app/win32/CMakeFiles/tarnwick.dir/main.cpp.obj (__stack_chk_fail)
{MINGW}libmingw32.a(lib64_libmingw32_a-gccmain.o)
                              {MINGW}crt2u.o (__main)
{GCC}libgcc.a(_chkstk_ms.o)
                              {GCC}libstdc++.a(functexcept.o) (___chkstk_ms)
{GCC}libgcc_eh.a(unwind-seh.o)
                              {GCC}libstdc++.a(eh_personality.o) (_Unwind_SetGR)
{MINGW}libmingwex.a(lib64_libmingwex_a-mingw_snprintf.o)
                              app/win32/CMakeFiles/tarnwick.dir/TSaveDialog.cpp.obj (x)
{MINGW}libmingwex.a(lib64_libmingwex_a-gdtoa.o)
                              {MINGW}libmingwex.a(lib64_libmingwex_a-mingw_pformat.o) (__gdtoa)
{MINGW}libmingwex.a(lib64_libmingwex_a-misc.o)
                              {MINGW}libmingwex.a(lib64_libmingwex_a-dmisc.o) (__Balloc_D2A)
{MINGW}libmsvcrt.a(libmsvcrt_defs00794.o)
                              {MINGW}libmingw32.a(lib64_libmingw32_a-tlsthrd.o) (calloc)
{MINGW}libkernel32.a(libkernel32s01491.o)
                              {MINGW}libmingw32.a(lib64_libmingw32_a-pseudo-reloc.o) (x)
{GCC}libstdc++.a(cp-demangle.o)
                              {GCC}libstdc++.a(vterminate.o) (__cxa_demangle)

Discarded input sections

Memory Configuration

Linker script and memory map

LOAD {MINGW}crt2u.o
LOAD {GCC}crtbegin.o
LOAD app/win32/CMakeFiles/tarnwick.dir/main.cpp.obj
LOAD app/common/libappshell.a
LOAD {GCC}libstdc++.a
LOAD {GCC}crtend.o
LOAD dll stuff
"""


def map_and_owner():
    """The map to check and the function that names a file's Debian package."""
    path = os.environ.get("TARNWICK_LINK_MAP")
    if path:
        with open(path) as f:
            return f.read(), thirdparty.dpkg_owners
    components, _ = thirdparty.load()
    packages = {}
    for c in components:
        for pattern in c["archives"]:
            packages[pattern.split("(")[0]] = c["package"]
    return MAP, lambda paths: {p: packages[os.path.basename(p)] for p in paths
                               if os.path.basename(p) in packages}


class LinkMapCheck(unittest.TestCase):
    def setUp(self):
        self.map, self.owner = map_and_owner()
        self.components, _ = thirdparty.load()

    def check(self, components, owner=None):
        return thirdparty.check(self.map, components, owner or self.owner)

    def test_every_component_is_linked_and_every_linked_archive_claimed(self):
        linked = self.check(self.components)
        self.assertEqual([c["id"] for c, _ in linked], [c["id"] for c in self.components])
        taken = {c["id"]: archives for c, archives in linked}
        self.assertIn("crt2u.o", taken["mingw-w64-runtime"])
        self.assertIn("libstdc++.a", taken["libstdc++"])
        self.assertEqual(taken["gdtoa"], ["libmingwex.a"])
        # Neither the program's own archives nor winpthreads.
        everything = " ".join(" ".join(a) for a in taken.values())
        self.assertNotIn("librtl.a", everything)
        self.assertNotIn("pthread", everything)

    def test_a_component_left_out_fails_naming_what_it_covered(self):
        linked = self.check(self.components)
        for left_out, archives in linked:
            with self.subTest(left_out["id"]):
                rest = [c for c in self.components if c is not left_out]
                with self.assertRaises(thirdparty.CheckError) as caught:
                    self.check(rest)
                message = str(caught.exception)
                for archive in archives:
                    self.assertIn(f"{archive}", message)
                self.assertIn("no component in third-party.toml claims it", message)

    def test_gdtoa_is_not_taken_for_the_rest_of_its_archive(self):
        rest = [c for c in self.components if c["id"] != "gdtoa"]
        with self.assertRaises(thirdparty.CheckError) as caught:
            self.check(rest)
        self.assertRegex(str(caught.exception), r"libmingwex\.a\([^)]*-gdtoa\.o")
        self.assertNotRegex(str(caught.exception), r"libmingwex\.a\([^)]*-mingw_")

    def test_a_component_no_longer_linked_fails_naming_it(self):
        gone = dict(self.components[0], id="winpthreads", name="winpthreads",
                    archives=["libwinpthread.a"])
        with self.assertRaisesRegex(thirdparty.CheckError,
                                    r"winpthreads \(winpthreads\) is in the notices, but "
                                    r"nothing of it is linked"):
            self.check(self.components + [gone])

    def test_an_archive_of_another_package_fails_naming_both(self):
        def owner(paths):
            found = self.owner(paths)
            found.update({p: "g++-mingw-w64-x86-64-posix" for p in paths
                          if os.path.basename(p) == "libstdc++.a"})
            return found
        with self.assertRaisesRegex(thirdparty.CheckError,
                                    r"libstdc\+\+\.a comes from g\+\+-mingw-w64-x86-64-posix "
                                    r".*not from g\+\+-mingw-w64-x86-64-win32"):
            self.check(self.components, owner)

    def test_a_map_without_linked_files_fails(self):
        with self.assertRaisesRegex(thirdparty.CheckError, "lists no linked file"):
            thirdparty.check("Memory Configuration\n", self.components, self.owner)

    def test_a_map_in_another_language_fails_as_such(self):
        # GNU ld's French headings: its archive members are not read.
        french = MAP.replace(
            "Archive member included to satisfy reference by file (symbol)",
            "Membre d'archive inclu pour satisfaire la référence par fichier (symbole)").replace(
            "Linker script and memory map",
            "Script de l'éditeurs de liens and table de projection mémoire")
        with self.assertRaisesRegex(thirdparty.CheckError, "not in English"):
            thirdparty.check(french, self.components, lambda paths: {})


DEP5 = """\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/

Files: *
Copyright: 2009 someone
License: ZPL-2.1
 Redistribution is permitted.
 .
 Disclaimer
 .
    1. indented item

Files: crt/*
Copyright: public-domain
License: public-domain

Files: gdtoa/*
Copyright: 1997 Lucent
License: Lucent
 Permission to use.
"""


class LicenceTexts(unittest.TestCase):
    def test_texts_are_taken_whole_from_their_files(self):
        with tempfile.NamedTemporaryFile("w", suffix="copyright") as f:
            f.write(DEP5 + "\nGCC RUNTIME LIBRARY EXCEPTION\n\nVersion 3.1\n\nend of it.\n"
                    "not this\n")
            f.flush()
            cases = [
                ({"license": "ZPL-2.1"},
                 "Redistribution is permitted.\n\nDisclaimer\n\n   1. indented item"),
                ({"license": "Lucent"}, "Permission to use."),
                ({"from": "GCC RUNTIME", "to": "end of it."},
                 "GCC RUNTIME LIBRARY EXCEPTION\n\nVersion 3.1\n\nend of it."),
            ]
            for source, text in cases:
                with self.subTest(source):
                    self.assertEqual(thirdparty.text_of("t", dict(source, file=f.name)), text)
            for source in ({"license": "public-domain"}, {"license": "MIT"},
                           {"from": "GCC RUNTIME", "to": "missing"}):
                with self.subTest(source), self.assertRaisesRegex(thirdparty.CheckError,
                                                                  "text t: not found"):
                    thirdparty.text_of("t", dict(source, file=f.name))

    def test_notices_name_each_component_once_and_each_text_once(self):
        components, texts = thirdparty.load()
        with tempfile.NamedTemporaryFile("w") as f:
            f.write(DEP5)
            f.flush()
            fake = {key: {"title": key, "file": f.name, "license": "Lucent"} for key in texts}
            linked = [(c, ["x.a"]) for c in components]
            out = thirdparty.notices(linked, fake, "9.8.7",
                                     lambda package: ("12.2.0-14+deb12u1", "amd64"))
        self.assertTrue(out.startswith("Tarnwick 9.8.7 for Windows: third-party notices\n"))
        for c in components:
            self.assertEqual(out.count(f". {c['name']}\n"), 1, c["name"])
        self.assertEqual(out.count("Permission to use."), len(texts))
        self.assertIn("Version:   12.2.0, from the Debian package\n"
                      "              g++-mingw-w64-x86-64-win32 12.2.0-14+deb12u1\n", out)
        self.assertTrue(all(len(line) <= 80 for line in out.split("\n")))


if __name__ == "__main__":
    unittest.main()
