"""Secret hygiene of the real program: no password it generates reaches its standard
output or error, a log or any other file but the one the user saves it to, and a password
file it creates is private to its owner even when the umask would let others read it.

Runs the real binary on a private X display through the harness (tests/harness).
"""

import os
import stat
import unittest

from harness.display import wait_until
from harness.tarnwick import ALPHANUMERIC, TarnwickTestCase, read_bytes


class SecretHygieneTest(TarnwickTestCase):
    def setUp(self):
        super().setUp()
        # A umask that lets everyone read what is created: the program must not rely on it.
        self.addCleanup(os.umask, os.umask(0))

    def save_password(self, program, name, password):
        """Saves the shown password as `name`; returns the file's path once it holds it."""
        self.save(program, name)
        path = os.path.join(self.startdir, name)
        line = password.encode() + b"\r\n"
        # The file is written after the dialog has gone.
        wait_until(lambda: os.path.isfile(path) and read_bytes(path) == line,
                   f"the password in {path}")
        return path

    def assert_no_password(self, data, passwords, where):
        for pw in passwords:
            at = data.find(pw.encode())
            if at >= 0:
                start = data.rfind(b"\n", 0, at) + 1
                end = data.find(b"\n", at)
                self.fail(f"password {pw!r} in {where}: {data[start:end if end >= 0 else None]!r}")

    def assert_private(self, path):
        mode = stat.S_IMODE(os.stat(path).st_mode)
        self.assertEqual(mode & 0o077, 0, f"{path} has mode {mode:o}")

    def test_passwords_reach_no_output_and_no_other_file(self):
        # Qt's own debug output of what it shows to assistive tools and copies to the
        # clipboard is asked for too: it must not carry the passwords either.
        program = self.launch(
            env={"QT_LOGGING_RULES": "qt.accessibility*=true;qt.qpa.clipboard*=true"})
        passwords = [self.generate(program) for _ in range(3)]
        self.set_length(program, "100")
        program.click(program.control("CheckBox1"))
        passwords += [self.generate(program) for _ in range(3)]
        self.assertTrue(any(set(pw) - ALPHANUMERIC for pw in passwords[3:]),
                        "no special character in 300 draws")
        saved = self.save_password(program, "pw.txt", passwords[-1])
        program.file_menu("e")
        self.assertEqual(program.wait_exit(), 0)

        self.assert_no_password(read_bytes(program.log), passwords, "the program's output")
        # Nothing else the run left behind holds one: the home and runtime folders, the
        # start-up folder (beside the saved file) and the logs of the X server and the bus.
        for folder, _, files in os.walk(self.display.tmp):
            for name in files:
                path = os.path.join(folder, name)
                if path == saved or not stat.S_ISREG(os.lstat(path).st_mode):
                    continue
                self.assert_no_password(read_bytes(path), passwords, path)

    def test_created_password_files_are_private_to_the_owner(self):
        keys = os.path.join(self.workdir, "keys")
        os.mkdir(keys)
        program = self.launch()
        # A new file in the start-up folder, one in another folder, and the remembered-folder
        # file that the two saves before wrote.
        for name in ("pw.txt", os.path.join(keys, "mail"), os.path.join(self.startdir, "dirinfo")):
            with self.subTest(name=name):
                path = self.save_password(program, name, self.generate(program))
                self.assert_private(path)


if __name__ == "__main__":
    unittest.main()
