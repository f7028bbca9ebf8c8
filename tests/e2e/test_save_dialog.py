"""The save dialog, Qt's own and GTK's: a second save starts from the previous file, and the
toolkit keeps nothing of the dialog in the user's settings."""

import os
import time
import unittest

from harness.display import wait_until
from harness.program import TIMEOUT
from harness.tarnwick import TarnwickTestCase, read_saved

CRLF = b"\r\n"
# Long enough that an Enter the dialog took has closed it, also on a loaded machine.
ENTER_AGAIN_AFTER = 3.0
# Qt's own dialog, and the GTK one that Qt's GTK platform theme (qt6-gtk-platformtheme) gives.
# GTK stays off the accessibility bus, where the harness looks for the program's window.
THEMES = {"qt": {}, "gtk3": {"QT_QPA_PLATFORMTHEME": "gtk3", "NO_AT_BRIDGE": "1"}}


class SaveDialogTest(TarnwickTestCase):
    def save_with_dialog(self, program, typed=None, theme="qt"):
        """Opens the dialog, returns the file name it shows; types `typed` first if given."""
        d = self.desktop
        main = program.main_window()
        program.file_menu("s")
        # Qt's dialog is called "Save As"; GTK's has no title of its own.
        dialog = wait_until(lambda: (lambda w: w if w not in (None, main) and not d.is_popup(w)
                                     and w in d.visible_windows(program.pid) else None)(
                                         d.active_window()), "the save dialog")
        self.desktop.key("ctrl+a")
        if typed is not None:
            self.desktop.type(typed)
            self.desktop.key("ctrl+a")
        shown = self.desktop.copy("ctrl+c")
        self.desktop.key("Return")
        if typed is not None and theme == "gtk3":
            self.wait_gone_pressing_enter(program, dialog)
        else:
            program.wait_gone(dialog)
        return shown

    def wait_gone_pressing_enter(self, program, dialog):
        """GTK's dialog drops an Enter that comes too soon after a name was typed: always at
        once after the last key, now and then still a third of a second later (its name entry
        works through the new text in the background). Nothing outside the program shows when
        it is done, so while the dialog stays open with the focus, press Enter again, as a
        person would."""
        d = self.desktop
        deadline = time.monotonic() + TIMEOUT
        while True:
            try:
                wait_until(lambda: dialog not in d.visible_windows(program.pid),
                           f"window {dialog} to close", ENTER_AGAIN_AFTER)
                return
            except TimeoutError:
                if time.monotonic() > deadline:
                    raise
            program.check_alive()
            if d.active_window() == dialog:
                d.key("Return")

    def files_under(self, folder):
        return sorted(os.path.relpath(os.path.join(d, f), folder)
                      for d, _, files in os.walk(folder) for f in files)

    def test_second_save_starts_from_the_previous_file(self):
        for theme, env in THEMES.items():
            with self.subTest(dialog=theme):
                start = os.path.join(self.workdir, theme)
                os.mkdir(start)
                self.startdir = start
                program = self.launch(env=env)

                first = self.generate(program)
                self.assertEqual(self.save_with_dialog(program, "first.txt", theme), "first.txt")
                path = os.path.join(start, "first.txt")
                self.assertEqual(read_saved(path), first.encode() + CRLF)

                # The dialog shows the previous file's name in its folder; taking it as it
                # stands replaces that file.
                second = self.generate(program)
                self.assertEqual(self.save_with_dialog(program, theme=theme), "first.txt")
                wait_until(lambda: read_saved(path) == second.encode() + CRLF,
                           "the second password in the previous file")
                self.assertEqual(sorted(os.listdir(start)), ["dirinfo", "first.txt"])

                program.file_menu("e")
                self.assertEqual(program.wait_exit(), 0)

    def test_qt_keeps_no_settings_of_the_dialog(self):
        # Qt's own dialog would keep its folder history in ~/.config/QtProject.conf.
        program = self.launch()
        password = self.generate(program)
        self.save_with_dialog(program, "pw.txt")
        self.assertEqual(read_saved(os.path.join(self.startdir, "pw.txt")),
                         password.encode() + CRLF)
        program.file_menu("e")
        self.assertEqual(program.wait_exit(), 0)
        settings = [f for folder in (self.display.env["HOME"], self.display.env["XDG_CONFIG_HOME"])
                    if os.path.isdir(folder)
                    for f in self.files_under(folder) if "QtProject" in f]
        self.assertEqual(settings, [])


if __name__ == "__main__":
    unittest.main()
