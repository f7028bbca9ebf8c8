"""Save Password under Wine: the files' exact bytes on a Z:\\ path, the second save, the
remembered folder in the next run, and the error box when "dirinfo" is a folder."""

import os
import unittest

from wine import CAPTION, WineTestCase, find, read_saved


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
    def folder_shown(dialog):
        return find(dialog, "ComboBox")["text"]  # "Save in": the folder's name

    @staticmethod
    def name_shown(dialog):
        return find(dialog, "Edit")["text"]

    def test_save_writes_both_files_and_the_next_run_opens_in_the_folder(self):
        keys = os.path.join(self.workdir, "keys")
        os.mkdir(keys)
        pw = os.path.join(keys, "mail.txt")
        program = self.launch()
        password = self.generate(program)
        first = self.save_as(program, self.z_path(pw))
        self.assertEqual(self.folder_shown(first), "start")  # the start-up folder
        self.assertEqual(read_saved(pw), password.encode() + b"\r\n")
        dirinfo = os.path.join(self.startdir, "dirinfo")
        self.assertEqual(read_saved(dirinfo), self.z_path(keys).encode() + b"\r\n")

        # The second save starts with the previous file: its folder and its name.
        second_password = self.generate(program)
        second = self.save_as(program)
        self.assertEqual((self.folder_shown(second), self.name_shown(second)), ("keys", "mail.txt"))
        self.assertEqual(read_saved(pw), second_password.encode() + b"\r\n")  # replaced
        program.menu("e")
        self.assertEqual(program.wait_exit(), 0)

        # A later run from the same folder opens where the last save went; a bare name
        # lands there, without an extension added.
        program = self.launch()
        third_password = self.generate(program)
        third = self.save_as(program, "again")
        self.assertEqual(self.folder_shown(third), "keys")
        self.assertEqual(read_saved(os.path.join(keys, "again")),
                         third_password.encode() + b"\r\n")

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
