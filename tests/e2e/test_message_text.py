"""The message box shows the password exactly, also one that looks like markup, under the
title taken from the name the program was started by: a link's own name, also a name
that is not ASCII."""

import os
import shutil
import sys
import tempfile
import unittest

from harness.atspi import text_of
from harness.display import wait_until
from harness.tarnwick import BOX_TITLE as TITLE
from harness.tarnwick import GENERATED as PREFIX
from harness.tarnwick import Tarnwick, TarnwickTestCase

ALPHABET = ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
            "!#$%&()=~@*+-_/?<>")


class MessageTextTest(TarnwickTestCase):
    def test_box_shows_passwords_that_look_like_markup_as_they_are(self):
        random_file = os.path.join(self.workdir, "random")
        program = self.launch_preloaded(TARNWICK_RANDOM_FILE=random_file)
        self.desktop.key("alt+comma")  # special characters on
        for password in ("Ab<b>xyz", "<i>a<br>c", "x<p>y", "<>", "a<b", "<u>&</u>"):
            with self.subTest(password=password):
                program.click(program.control("SpinEdit1"))
                self.desktop.key("ctrl+a")
                self.desktop.type(str(len(password)))
                # The draw takes byte b as the character at index b of the table.
                with open(random_file, "wb") as f:
                    f.write(bytes(ALPHABET.index(c) for c in password))
                program.click(program.control("Button1"))
                box = program.wait_window(TITLE)
                shown = program.box_text(TITLE)
                field = text_of(program.control("Edit1"))
                self.desktop.key("Return")
                program.wait_gone(box)
                self.assertFalse(os.path.exists(random_file), "the draw did not use the bytes")
                self.assertEqual(field, password)
                self.assertEqual(shown, PREFIX + password)

    def test_title_is_the_name_the_program_was_started_by(self):
        # A link is made beside the program: a hard link cannot leave its file system.
        beside = tempfile.mkdtemp(prefix="links-", dir=os.path.dirname(self.bin_path))
        self.addCleanup(shutil.rmtree, beside)
        hard = os.path.join(beside, "PwGen.bin")
        os.link(self.bin_path, hard)
        folder = os.path.join(self.workdir, "bin")
        os.mkdir(folder)
        symlink = os.path.join(folder, "PwGen.bin")
        os.symlink(self.bin_path, symlink)
        copy = shutil.copy(self.bin_path, os.path.join(folder, "PASSWÖRTER.bin"))
        # fexecve leaves the kernel only an open file's number as the name.
        fexecve = [sys.executable, "-c", "import os, sys; "
                   "os.execve(os.open(sys.argv[1], os.O_RDONLY), sys.argv[1:], os.environ)",
                   self.bin_path]
        cases = [
            ("directly", [self.bin_path], TITLE),
            ("through a symbolic link", [symlink], "Pwgen"),
            ("through a hard link", [hard], "Pwgen"),
            ("by a relative path", [os.path.relpath(symlink, self.startdir)], "Pwgen"),
            ("a copy named in letters that are not ASCII", [copy], "Passwörter"),
            ("from an open file", fexecve, TITLE),
        ]
        for how, command, title in cases:
            with self.subTest(how=how):
                program = Tarnwick(self.desktop, command, self.startdir, self.workdir)
                self.programs.append(program)
                self.assertEqual(self.box_caption(program), title)
                program.stop()

    def box_caption(self, program):
        """Presses "Generate new PW" and returns the caption of the box it opens, once
        dismissed."""
        d = self.desktop
        main = program.main_window()
        program.click(program.control("Button1"))
        box = wait_until(lambda: next((w for w in d.visible_windows(program.pid)
                                       if w != main and w == d.active_window()), None),
                         "the box to open")
        caption = d.window_title(box)
        d.key("Return")
        program.wait_gone(box)
        return caption


if __name__ == "__main__":
    unittest.main()
