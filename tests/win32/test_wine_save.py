"""Save Password under Wine: the files' exact bytes on a Z:\\ path, the folder the dialog
opens in, the second save, the remembered folder in the next run, a remembered folder too
long for the dialog, and the error box when "dirinfo" is a folder."""

import os
import unittest

from wine import BOX_LINE, CAPTION, WineTestCase, find, read_saved


class SavePassword(WineTestCase):
    def save_as(self, program, typed=None):
        """File > Save Password; types `typed` as the file name (if given) and saves.
        Returns the dialog as it opened."""
        program.menu("s")
        dialog = program.save_dialog()
        if typed is not None:
            self.desktop.key("ctrl+a")
            self.desktop.type(typed)
        self.desktop.key("Return")
        program.wait_gone(dialog["hwnd"])
        return dialog

    @staticmethod
    def name_shown(dialog):
        return find(dialog, "Edit")["text"]

    def test_save_writes_both_files_and_the_next_run_opens_in_the_folder(self):
        # A bare name lands in the folder the dialog opened in.
        keys = os.path.join(self.workdir, "keys")
        os.mkdir(keys)
        pw = os.path.join(keys, "mail.txt")
        program = self.launch()
        password = self.generate(program)
        first = self.save_as(program, "first")
        self.assertEqual(self.name_shown(first), "")
        self.assertEqual(read_saved(os.path.join(self.startdir, "first")),
                         password.encode() + b"\r\n")
        self.save_as(program, self.z_path(pw))
        self.assertEqual(read_saved(pw), password.encode() + b"\r\n")
        dirinfo = os.path.join(self.startdir, "dirinfo")
        self.assertEqual(read_saved(dirinfo), self.z_path(keys).encode() + b"\r\n")

        # The next save starts with the previous file's full path.
        second_password = self.generate(program)
        second = self.save_as(program)
        self.assertEqual(self.name_shown(second), self.z_path(pw))
        self.assertEqual(read_saved(pw), second_password.encode() + b"\r\n")  # replaced
        program.menu("e")
        self.assertEqual(program.wait_exit(), 0)

        # A later run from the same folder opens where the last save went; a bare name
        # lands there, without an extension added.
        program = self.launch()
        third_password = self.generate(program)
        self.save_as(program, "again")
        self.assertEqual(read_saved(os.path.join(keys, "again")),
                         third_password.encode() + b"\r\n")
        self.assertEqual(sorted(os.listdir(keys)), ["again", "mail.txt"])

    def test_a_remembered_folder_too_long_for_the_dialog_is_not_handed_to_it(self):
        # "dirinfo" is a plain file that others may write; the folder in it does not exist.
        keys = os.path.join(self.workdir, "keys")
        os.mkdir(keys)
        for length in (259, 260, 1100, 5000):
            with self.subTest(length=length):
                start = os.path.join(self.workdir, f"start{length}")
                os.mkdir(start)
                with open(os.path.join(start, "dirinfo"), "wb") as f:
                    f.write(b"Z:\\" + b"f" * (length - 3) + b"\r\n")
                program = self.launch(cwd=start)
                password = self.generate(program)
                pw = os.path.join(keys, f"pw{length}")
                self.save_as(program, self.z_path(pw))
                self.assertEqual(read_saved(pw), password.encode() + b"\r\n")
                program.menu("e")
                self.assertEqual(program.wait_exit(), 0)

    def test_nothing_happens_before_the_first_password_or_on_cancel(self):
        program = self.launch()
        program.menu("s")
        program.main_window()  # no dialog: the main window stays active
        self.assertEqual([w["text"] for w in self.desktop.windows() if w["class"] == "#32770"],
                         [])
        self.generate(program)
        program.menu("s")
        dialog = program.save_dialog()
        self.desktop.key("Escape")
        program.wait_gone(dialog["hwnd"])
        self.assertEqual(os.listdir(self.startdir), [])

    def test_a_folder_named_dirinfo_gives_an_error_box_and_no_password_file(self):
        os.mkdir(os.path.join(self.startdir, "dirinfo"))
        pw = os.path.join(self.workdir, "pw.txt")
        program = self.launch()
        self.generate(program)
        program.menu("s")
        dialog = program.save_dialog()
        self.desktop.type(self.z_path(pw))
        self.desktop.key("Return")
        box = program.box()
        self.assertEqual(box["text"], CAPTION)
        self.assertIn("file access denied", box["boxtext"].lower())
        self.assertTrue(any(c.get("icon") for c in box["children"]), "the box shows no icon")
        self.assertEqual([c["text"] for c in box["children"] if c["class"] == "Button"], ["OK"])
        # The error box copies as the password's box does.
        self.assertBoxCopies(box, f"{BOX_LINE}{CAPTION}\r\n{BOX_LINE}{box['boxtext']}\r\n"
                                  f"{BOX_LINE}OK   \r\n{BOX_LINE}")
        self.desktop.key("Return")
        program.wait_gone(box["hwnd"])
        program.wait_gone(dialog["hwnd"])
        self.assertFalse(os.path.exists(pw))
        # The program runs on: both commands work again (and fail again the same way).
        self.assertEqual(len(self.generate(program)), 8)
        program.menu("s")
        program.save_dialog()
        self.desktop.key("Return")  # the previous name is filled in
        self.assertIn("file access denied", program.box()["boxtext"].lower())
        self.desktop.key("Return")
        program.main_window()
        self.assertFalse(os.path.exists(pw))


if __name__ == "__main__":
    unittest.main()
