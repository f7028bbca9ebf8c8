"""The message box shows the password exactly, also one that looks like markup, under the
title taken from the executable's name, also a name that is not ASCII."""

import os
import shutil
import unittest

from harness.atspi import text_of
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

    def test_title_from_a_name_that_is_not_ascii(self):
        exe = os.path.join(self.workdir, "PASSWÖRTER.bin")
        shutil.copy(self.bin_path, exe)
        program = Tarnwick(self.desktop, exe, self.startdir, self.workdir)
        self.programs.append(program)
        self.assertEqual(len(self.generate(program, caption="Passwörter")), 8)


if __name__ == "__main__":
    unittest.main()
