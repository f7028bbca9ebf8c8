"""The last steps of a save failing for real: fsync and close of the password file and of
the remembered-folder file report an error through the preloaded shim (preload_shim.cpp).
Each failure shows its code in the error box, leaves no descriptor open on the file, and
the next save works.

Runs the real binary on a private X display through the harness (tests/harness).
"""

import os
import unittest

from harness.display import wait_until
from harness.tarnwick import BOX_TITLE as TITLE
from harness.tarnwick import TarnwickTestCase, read_bytes, read_saved
EIO_MESSAGE = "I/O error 1117."  # what EIO maps to
FULL_MESSAGE = "I/O error 112: there is not enough space on the disk."  # ENOSPC


class LastStepsFailTest(TarnwickTestCase):
    def open_files(self, program):
        """The files the program holds open in the start-up folder."""
        fds = f"/proc/{program.pid}/fd"
        found = []
        for fd in os.listdir(fds):
            try:
                target = os.readlink(os.path.join(fds, fd))
            except FileNotFoundError:
                continue
            if target.startswith(self.startdir + "/"):
                found.append(target)
        return found

    def error_shown(self, program):
        box = program.wait_window(TITLE)
        text = program.box_text(TITLE)
        self.desktop.key("Return")
        program.wait_gone(box)
        return text

    def test_failing_fsync_and_close_are_reported_and_release_the_file(self):
        start = self.startdir
        dirinfo = os.path.join(start, "dirinfo")
        program = self.launch_preloaded(TARNWICK_FAIL_FSYNC="synced.txt",
                                        TARNWICK_FAIL_CLOSE="dirinfo,closed.txt")
        password = self.generate(program)
        line = password.encode() + b"\r\n"
        cases = (
            # what fails, the file chosen, the message, whether the password file is written
            ("close of the remembered-folder file", "closed.txt", FULL_MESSAGE, False),
            ("fsync of the password file", "synced.txt", EIO_MESSAGE, True),
            ("close of the password file", "closed.txt", FULL_MESSAGE, True),
        )
        for what, name, message, written in cases:
            with self.subTest(what):
                if os.path.exists(dirinfo):
                    os.remove(dirinfo)
                self.save(program, name)
                self.assertEqual(self.error_shown(program), message)
                self.assertEqual(self.open_files(program), [])
                self.assertEqual(os.path.exists(os.path.join(start, name)), written)
                # The remembered-folder file is written in full before it is closed.
                self.assertEqual(read_bytes(dirinfo), start.encode() + b"\r\n")
                if written:
                    self.assertEqual(read_bytes(os.path.join(start, name)), line)

        # Each fault came once; the next saves work, to both files.
        for name in ("synced.txt", "closed.txt"):
            os.remove(os.path.join(start, name))
            self.save(program, name)
            self.assertEqual(read_saved(os.path.join(start, name)), line)
        wait_until(lambda: not self.open_files(program), "the files to be released")
        self.assertEqual(program.windows(TITLE), [])


if __name__ == "__main__":
    unittest.main()
