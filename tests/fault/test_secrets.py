"""Secret hygiene of the real program: no password it generates reaches its standard
output or error, a log or any other file but the one the user saves it to, a password
file it creates is private to its owner even when the umask would let others read it, and
a crash leaves no core file, even when the program was started with no limit on them.

Runs the real binary on a private X display through the harness (tests/harness).
"""

import os
import resource
import signal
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


class CoreFileTest(TarnwickTestCase):
    def setUp(self):
        super().setUp()
        # As after "ulimit -c unlimited", or systemd's DefaultLimitCORE=infinity.
        limits = resource.getrlimit(resource.RLIMIT_CORE)
        unlimited = (resource.RLIM_INFINITY, resource.RLIM_INFINITY)
        try:
            resource.setrlimit(resource.RLIMIT_CORE, unlimited)
        except (ValueError, OSError):
            self.skipTest(f"the core limit cannot be raised to unlimited here (it is {limits})")
        self.addCleanup(resource.setrlimit, resource.RLIMIT_CORE, limits)

    def core_limits(self, pid):
        with open(f"/proc/{pid}/limits") as f:
            line = next(line for line in f if line.startswith("Max core file size"))
        return line.split()[4:6]

    def test_the_core_limit_is_zero_soft_and_hard(self):
        program = self.launch()
        self.assertEqual(self.core_limits(program.pid), ["0", "0"])

    def test_a_crash_leaves_no_core_file(self):
        with open("/proc/sys/kernel/core_pattern") as f:
            pattern = f.read().strip()
        # A pipe hands the core to a program (systemd-coredump, apport), a path puts it
        # elsewhere: only a plain name puts it in the working folder, where this looks.
        if pattern.startswith("|") or "/" in pattern:
            self.skipTest(f"kernel.core_pattern is {pattern!r}, not a plain file name")
        with open(self.bin_path, "rb") as f:
            if b"__asan_init" in f.read():
                self.skipTest("AddressSanitizer handles SIGSEGV itself and never dumps core")
        program = self.launch()
        self.generate(program)
        os.kill(program.pid, signal.SIGSEGV)
        self.assertEqual(program.wait_exit(), -signal.SIGSEGV)
        self.assertEqual(os.listdir(self.startdir), [])


if __name__ == "__main__":
    unittest.main()
