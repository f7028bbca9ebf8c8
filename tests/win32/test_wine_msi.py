"""The Windows installer under Wine: a per-user install without questions, the program
with its readme, licence and third-party notices, and its Start-menu shortcut, the only
one it makes (its target, and a working folder the user can write: the
Documents folder, never the program's own), a run started as the shortcut starts it,
which keeps "dirinfo" in that folder, and an uninstall that leaves the user's files.

Environment: TARNWICK_MSI (the installer), TARNWICK_INSPECT; TARNWICK_EXE is not used.
"""

import glob
import os
import re
import struct
import unittest

import test_wine_save
from wine import WineProgram, WineTestCase, read_saved


def read_shortcut(path):
    """The target and working folder of a shell link (.lnk, MS-SHLLINK)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x4c\x00\x00\x00":
        raise ValueError(f"{path} is not a shell link")
    flags = struct.unpack_from("<I", data, 0x14)[0]
    pos = 0x4C
    if flags & 0x01:  # HasLinkTargetIDList
        pos += 2 + struct.unpack_from("<H", data, pos)[0]
    target = None
    if flags & 0x02:  # HasLinkInfo: the local base path
        size, header, info_flags, _, base = struct.unpack_from("<IIIII", data, pos)
        if info_flags & 0x01:
            end = data.index(b"\0", pos + base)
            target = data[pos + base:end].decode("cp1252")
        pos += size
    strings = {}
    unicode = flags & 0x80
    for bit, name in ((0x04, "name"), (0x08, "relative"), (0x10, "workdir"),
                      (0x20, "arguments"), (0x40, "icon")):
        if flags & bit:
            count = struct.unpack_from("<H", data, pos)[0]
            pos += 2
            size = count * 2 if unicode else count
            raw = data[pos:pos + size]
            # Wine counts the terminating NUL in the length.
            strings[name] = raw.decode("utf-16-le" if unicode else "cp1252").rstrip("\0")
            pos += size
    return target, strings.get("workdir")


class Installer(WineTestCase):
    @classmethod
    def setUpClass(cls):
        cls.msi = os.environ.get("TARNWICK_MSI", "")
        if not os.path.isfile(cls.msi):
            raise RuntimeError("TARNWICK_MSI must name the installer")
        os.environ.setdefault("TARNWICK_EXE", cls.msi)  # the base class wants a file
        super().setUpClass()
        # No desktop menu entries on the machine for the installed shortcut.
        cls.desktop.env["WINEDLLOVERRIDES"] += ";winemenubuilder.exe=d"

    def unix(self, windows_path):
        return self.desktop.wine(["winepath", "-u", windows_path]).decode().strip()

    def registry(self, key):
        """`reg query KEY /s` as text; empty when the key is not there."""
        try:
            return self.desktop.wine(["reg", "query", key, "/s"]).decode(errors="replace")
        except RuntimeError:
            return ""

    def installed_programs(self):
        """The installed-programs list (Wine keeps a per-user product's entry under
        HKLM) and the per-user products, as one text."""
        uninstall = r"Software\Microsoft\Windows\CurrentVersion\Uninstall"
        return "".join(self.registry(root + "\\" + uninstall) for root in ("HKCU", "HKLM")) + \
            self.registry(r"HKCU\Software\Microsoft\Installer\Products")

    def user_dir(self, *parts):
        prefix = self.desktop.env["WINEPREFIX"]
        found = glob.glob(os.path.join(prefix, "drive_c", "users", "*", *parts))
        found = [p for p in found if "/users/Public/" not in p]
        return found[0] if found else None

    def shortcuts(self):
        """The shortcuts in every Start menu and on every desktop."""
        drive = os.path.join(self.desktop.env["WINEPREFIX"], "drive_c")
        menus = ("users/*/AppData/Roaming/Microsoft/Windows/Start Menu/**/*.lnk",
                 "ProgramData/Microsoft/Windows/Start Menu/**/*.lnk", "users/*/Desktop/*.lnk")
        return {path for pattern in menus
                for path in glob.glob(os.path.join(drive, pattern), recursive=True)}

    def test_install_run_from_the_shortcut_and_uninstall(self):
        shortcuts = self.shortcuts()
        self.desktop.wine(["msiexec", "/i", self.z_path(os.path.abspath(self.msi)), "/qn"],
                          timeout=300)
        exe = self.user_dir("AppData", "Local", "Programs", "Tarnwick", "tarnwick.exe")
        link = self.user_dir("AppData", "Roaming", "Microsoft", "Windows", "Start Menu",
                             "Programs", "Tarnwick.lnk")
        self.assertIsNotNone(exe, "no tarnwick.exe under %LOCALAPPDATA%\\Programs\\Tarnwick")
        self.assertIsNotNone(link, "no Tarnwick shortcut in the Start menu")
        self.assertEqual(self.shortcuts() - shortcuts, {link})
        self.assertEqual(sorted(os.listdir(os.path.dirname(exe))),
                         ["LICENSE.txt", "README.txt", "THIRD-PARTY-NOTICES.txt", "tarnwick.exe"])
        target, workdir = read_shortcut(link)
        self.assertEqual(os.path.realpath(self.unix(target)), os.path.realpath(exe))
        self.assertIsNotNone(workdir, "the shortcut names no working folder")
        self.assertTrue(workdir.rstrip("\\").lower().endswith("\\documents"), repr(workdir))
        documents = self.unix(workdir)
        # Installed for this user, listed with name, version, publisher and icon.
        listed = self.installed_programs()
        for entry in (r"DisplayName\s+REG_SZ\s+Tarnwick\r?$",
                      r"DisplayVersion\s+REG_SZ\s+\d+\.\d+\.\d+",
                      r"Publisher\s+REG_SZ\s+The Tarnwick developers",
                      r"ProductIcon\s+REG_SZ\s+\S.*\.ico"):
            self.assertRegex(listed, re.compile(entry, re.MULTILINE))
        os.makedirs(documents, exist_ok=True)

        # Started as the shortcut starts it (its target, in its working folder), the
        # installed program keeps "dirinfo" there.
        program = WineProgram(self.desktop, self.unix(target), documents, self.workdir)
        self.programs.append(program)
        program.main_window()
        password = self.generate(program)
        pw = os.path.join(self.workdir, "kept.txt")
        test_wine_save.SavePassword.save_as(self, program, self.z_path(pw))
        self.assertEqual(read_saved(pw), password.encode() + b"\r\n")
        dirinfo = os.path.join(documents, "dirinfo")
        self.assertEqual(read_saved(dirinfo), self.z_path(self.workdir).encode() + b"\r\n")
        self.assertFalse(os.path.exists(os.path.join(os.path.dirname(exe), "dirinfo")))
        program.menu("e")
        self.assertEqual(program.wait_exit(), 0)

        self.desktop.wine(["msiexec", "/x", self.z_path(os.path.abspath(self.msi)), "/qn"],
                          timeout=300)
        self.assertFalse(os.path.exists(exe), "the program is still installed")
        self.assertFalse(os.path.exists(os.path.dirname(exe)), "its folder is left behind")
        self.assertFalse(os.path.exists(link), "the shortcut is still there")
        self.assertNotIn("Tarnwick", self.installed_programs())
        self.assertTrue(os.path.isfile(dirinfo), "uninstalling removed dirinfo")
        self.assertTrue(os.path.isfile(pw), "uninstalling removed a saved password")


if __name__ == "__main__":
    unittest.main()
