"""Save Password through the desktop portal (QT_QPA_PLATFORMTHEME=xdgdesktopportal, as in
Flatpak): Qt asks xdg-desktop-portal for the file (org.freedesktop.portal.FileChooser
.SaveFile), and GTK's back end shows the dialog in a process of its own. The calls are read
on the bus, the dialog's owner from its window, the results from the files."""

import os
import re
import time
import unittest

from harness.display import Portal, wait_until
from harness.program import TIMEOUT
from harness.tarnwick import TarnwickTestCase

CRLF = b"\r\n"
# Long enough that an Enter the dialog took has closed it, also on a loaded machine.
ENTER_AGAIN_AFTER = 3.0
# A folder name with a space and a letter outside ASCII: the bus carries it as bytes.
PASSE = "Pässe 2026"

# One scenario in a start-up folder, step by step. Each step opens File > Save Password in
# run 1 or 2 (a new run from the same start-up folder), and then types a name and presses
# Enter, presses Enter at once (""), or presses Escape (None). `folder` is the folder
# SaveFile must name; `shown` is the name the dialog shows at first ("" when none), which
# SaveFile names as the current file; the file goes to the typed name in the folder the
# dialog shows, or to the typed path.
STEPS = (
    # run, folder, shown, typed
    (1, "start", "", "first.txt"),
    (1, "start", "first.txt", None),
    (1, "start", "first.txt", ""),
    (1, "start", "first.txt", f"{{work}}/{PASSE}/second.txt"),
    (2, PASSE, "", None),
    (2, PASSE, "", "third"),
)


class PortalSaveTest(TarnwickTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.portal = Portal(cls.display).start()
        cls.addClassCleanup(cls.portal.close)

    def launch_with_portal(self):
        return self.launch(env=dict(self.portal.env, QT_QPA_PLATFORMTHEME="xdgdesktopportal"))

    def window_pid(self, wid):
        """The process that owns a window, from its _NET_WM_PID."""
        out = self.desktop.run(["xprop", "-id", str(wid), "_NET_WM_PID"])
        found = re.search(r"= (\d+)", out)
        return int(found.group(1)) if found else None

    def open_dialog(self, program):
        """File > Save Password: the dialog's window, once it has the focus, and the
        SaveFile call Qt made to the portal for it."""
        d = self.desktop
        before = len(self.portal.calls("SaveFile"))
        main = program.main_window()
        program.file_menu("s")
        dialog = wait_until(lambda: (lambda w: w if w not in (None, main) and not d.is_popup(w)
                                     else None)(d.active_window()), "the save dialog")
        # GTK's dialog in the portal's back end, not a fallback in the program (Qt shows
        # GTK's dialog itself, which looks the same, when the portal offers no FileChooser).
        self.assertEqual(self.window_pid(dialog), self.portal.backend_pid,
                         f"the dialog's window belongs to another process than the portal's "
                         f"back end (the program is {program.pid}; the portal's FileChooser "
                         f"version is {self.portal.file_chooser_version()})")
        # A call is whole once its options (the third argument) are.
        call = wait_until(lambda: [c for c in self.portal.calls("SaveFile")[before:]
                                   if len(c.args) == 3 and isinstance(c.args[2], dict)],
                          "Qt's SaveFile call to the portal")[0]
        return dialog, call

    def on_screen(self, wid):
        """True while a window is on the screen (one xwininfo, where a search of every
        window's process takes long with GTK's many windows)."""
        out = self.desktop.run(["xwininfo", "-id", str(wid)], check=False)
        return "Map State: IsViewable" in out

    def enter_name(self, text):
        """Types `text` over the dialog's name; a text beyond ASCII is pasted. (xdotool
        types such a letter by mapping it to a spare key for a moment, and GTK, reading the
        keyboard map late, now and then drops it: "Pässe" became "Psse".)"""
        self.desktop.key("ctrl+a")
        if text.isascii():
            self.desktop.type(text)
        else:
            self.desktop.set_clipboard(text)
            self.desktop.key("ctrl+v")

    def close_by_enter(self, dialog):
        """GTK's dialog drops an Enter that comes too soon after a name was typed (its name
        entry works through the new text in the background), and nothing outside it shows
        when it is done: while it stays open with the focus, press Enter again, as a person
        would."""
        d = self.desktop
        d.key("Return")
        deadline = time.monotonic() + TIMEOUT
        while True:
            try:
                wait_until(lambda: not self.on_screen(dialog), f"window {dialog} to close",
                           ENTER_AGAIN_AFTER)
                return
            except TimeoutError:
                if time.monotonic() > deadline:
                    raise
            if d.active_window() == dialog:
                d.key("Return")

    def replace_by_enter(self, dialog):
        """Enter on the name the dialog shows: the portal has no way to pass on that the
        program asks no question before replacing a file, so GTK asks whether to replace it,
        in a window of its own over the dialog; Enter answers with its default, Replace."""
        d = self.desktop
        d.key("Return")
        question = wait_until(lambda: (lambda w: w if w not in (None, dialog) else None)(
            d.active_window()), "GTK's question whether to replace the file")
        self.assertEqual(self.window_pid(question), self.portal.backend_pid)
        self.assertIn(f"window id # {hex(dialog)}",
                      d.run(["xprop", "-id", str(question), "WM_TRANSIENT_FOR"]))
        d.key("Return")
        wait_until(lambda: not self.on_screen(dialog), "the dialog to close")

    def files(self):
        """Every file in the start-up folder and the other folder, by its path under the
        test's folder, with its bytes."""
        found = {}
        for folder, _, names in [w for top in ("start", PASSE)
                                 for w in os.walk(os.path.join(self.workdir, top))]:
            for name in names:
                path = os.path.join(folder, name)
                with open(path, "rb") as f:
                    found[os.path.relpath(path, self.workdir)] = f.read()
        return found

    def step(self, program, run, step, expected):
        step_run, folder, shown, typed = step
        work = self.workdir
        if step_run != run:
            if program is not None:
                program.file_menu("e")
                self.assertEqual(program.wait_exit(), 0)
            program = self.launch_with_portal()
        password = self.generate(program)
        dialog, call = self.open_dialog(program)

        # While the dialog is open the program waits for it, so what the step before
        # wrote is complete.
        self.assertEqual(self.files(), expected)
        folder_path = os.path.join(work, folder)
        self.assertEqual(call.args[2].get("current_folder"), os.fsencode(folder_path) + b"\0")
        self.assertEqual(call.args[2].get("current_file"),
                         os.fsencode(os.path.join(folder_path, shown)) + b"\0" if shown else None)
        if shown:
            self.desktop.key("ctrl+a")
            self.assertEqual(self.desktop.copy("ctrl+c"), shown)

        if typed is None:
            self.desktop.key("Escape")
            wait_until(lambda: not self.on_screen(dialog), "the dialog to close")
            return program, step_run
        typed = typed.format(work=work)
        if typed:
            self.enter_name(typed)
            self.close_by_enter(dialog)
        else:
            self.replace_by_enter(dialog)
            typed = shown
        target = os.path.join(folder_path, typed)
        expected[os.path.relpath(target, work)] = password.encode() + CRLF
        expected[os.path.join("start", "dirinfo")] = os.fsencode(os.path.dirname(target)) + CRLF
        return program, step_run

    def test_save_goes_through_the_portal_and_remembers_the_folder(self):
        os.mkdir(os.path.join(self.workdir, PASSE))
        expected = {}  # the files, as the steps so far should have left them
        program, run = None, 0
        for number, step in enumerate(STEPS, 1):
            # The steps build on each other: the first failure ends the test, naming its step.
            try:
                program, run = self.step(program, run, step, expected)
            except AssertionError as e:
                raise AssertionError(f"step {number} {step}: {e}") from None
        program.file_menu("e")
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(self.files(), expected)


if __name__ == "__main__":
    unittest.main()
