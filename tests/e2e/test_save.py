"""Save Password with the real file dialog, the remembered folder and the error box."""

import os
import unittest

from harness import atspi
from harness.tarnwick import BOX_TITLE as TITLE
from harness.tarnwick import SAVE_DIALOG as DIALOG
from harness.tarnwick import Tarnwick, TarnwickTestCase, read_saved

CRLF = b"\r\n"


class SavePasswordTest(TarnwickTestCase):
    def dialog_folder(self, program):
        """The folder the dialog shows ("Look in")."""
        dialog = program.top_level(atspi.role.DIALOG, DIALOG)
        return atspi.first(dialog, atspi.role.COMBO_BOX).name

    def test_save_writes_the_password_and_remembers_its_folder(self):
        start = self.startdir
        keys = os.path.join(self.workdir, "keys")
        os.mkdir(keys)
        program = self.launch()

        # Nothing to save yet: no dialog (a modal one would block the button).
        program.file_menu("s")
        first = self.generate(program)
        self.assertEqual(program.windows(DIALOG), [])
        self.assertEqual(os.listdir(start), [])

        dialog = self.open_save_dialog(program)
        self.assertEqual(self.dialog_folder(program), start)
        self.accept_save_dialog(program, dialog, "first.txt")
        self.assertEqual(read_saved(os.path.join(start, "first.txt")), first.encode() + CRLF)
        self.assertEqual(read_saved(os.path.join(start, "dirinfo")), start.encode() + CRLF)

        # The next save starts from the last file (its name in its folder); this one goes
        # to another folder.
        second = self.generate(program)
        dialog = self.open_save_dialog(program)
        self.assertEqual(self.dialog_folder(program), start)
        self.desktop.key("ctrl+a")
        self.assertEqual(self.desktop.copy("ctrl+c"), "first.txt")
        self.accept_save_dialog(program, dialog, os.path.join(keys, "second.txt"))
        self.assertEqual(read_saved(os.path.join(keys, "second.txt")), second.encode() + CRLF)
        self.assertEqual(read_saved(os.path.join(start, "dirinfo")), keys.encode() + CRLF)
        self.assertEqual(read_saved(os.path.join(start, "first.txt")), first.encode() + CRLF)
        program.file_menu("e")
        self.assertEqual(program.wait_exit(), 0)

        # A later run from the same start-up folder opens the dialog in the remembered one.
        program = self.launch()
        third = self.generate(program)
        dialog = self.open_save_dialog(program)
        self.assertEqual(self.dialog_folder(program), keys)
        self.accept_save_dialog(program, dialog, "third")
        self.assertEqual(read_saved(os.path.join(keys, "third")), third.encode() + CRLF)
        self.assertEqual(sorted(os.listdir(start)), ["dirinfo", "first.txt"])

    def test_folder_named_dirinfo_makes_save_fail_and_the_program_runs_on(self):
        start = self.startdir
        blocker = os.path.join(start, "dirinfo")
        os.mkdir(blocker)
        program = self.launch()
        self.generate(program)

        dialog = self.open_save_dialog(program)
        self.accept_save_dialog(program, dialog, "pw.txt")
        box = program.wait_window(TITLE)
        self.assertRegex(program.box_text(TITLE), "(?i)access denied")
        self.desktop.key("Return")
        program.wait_gone(box)
        self.assertEqual(os.listdir(start), ["dirinfo"])
        self.assertTrue(os.path.isdir(blocker))

        # Both commands work again once the folder is gone.
        os.rmdir(blocker)
        password = self.generate(program)
        dialog = self.open_save_dialog(program)
        self.accept_save_dialog(program, dialog, "pw.txt")
        self.assertEqual(read_saved(os.path.join(start, "pw.txt")), password.encode() + CRLF)
        self.assertEqual(read_saved(blocker), start.encode() + CRLF)

    def test_a_remembered_folder_too_long_for_a_dialog_is_not_handed_to_it(self):
        # "dirinfo" is a plain file that others may write; the folder in it does not exist.
        keys = os.path.join(self.workdir, "keys")
        os.mkdir(keys)
        for length in (259, 260, 1100, 5000):
            with self.subTest(length=length):
                self.startdir = os.path.join(self.workdir, f"start{length}")
                os.mkdir(self.startdir)
                with open(os.path.join(self.startdir, "dirinfo"), "wb") as f:
                    f.write(b"/" + b"f" * (length - 1) + CRLF)
                program = self.launch()
                password = self.generate(program)
                pw = os.path.join(keys, f"pw{length}")
                self.save(program, pw)
                self.assertEqual(read_saved(pw), password.encode() + CRLF)
                program.file_menu("e")
                self.assertEqual(program.wait_exit(), 0)

    def test_a_start_up_folder_removed_before_the_start_gets_no_dirinfo_anywhere(self):
        gone = os.path.join(self.workdir, "gone")
        os.mkdir(gone)
        keys = os.path.join(self.workdir, "keys")
        os.mkdir(keys)
        at_root = "/dirinfo"
        self.assertFalse(os.path.exists(at_root))
        self.addCleanup(lambda: os.path.exists(at_root) and os.remove(at_root))
        # The program starts in the folder after it was removed: its working directory
        # cannot be read.
        program = Tarnwick(self.desktop, ["sh", "-c", 'rmdir "$PWD" && exec "$0"', self.bin_path],
                           gone, self.workdir)
        self.programs.append(program)
        program.main_window()
        self.generate(program)
        self.save(program, os.path.join(keys, "pw.txt"))
        box = program.wait_window(TITLE)
        text = program.box_text(TITLE)
        self.desktop.key("Return")
        program.wait_gone(box)
        self.assertFalse(os.path.exists(at_root), "dirinfo was written at the root")
        self.assertEqual(text, "Invalid file name: the folder does not exist or the name is "
                               "not valid.")
        self.assertEqual(os.listdir(keys), [])  # nor the password file
        self.assertNotIn("dirinfo", os.listdir(self.workdir))
        program.file_menu("e")
        self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
