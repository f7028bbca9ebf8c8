"""What a blind user hears: Orca, started before the program on the desktop's
accessibility bus, speaking the window as the keyboard goes round it, on X11 and natively
on Wayland (GNOME's compositor, mutter).

Each key waits for Orca's words about it before the next is pressed: Orca drops a focus
event when a newer one of the same kind is already waiting (a user who presses Tab twice
quickly hears only the second control), and it answers each key before the program gets
it (Qt holds every key until the screen reader has said whether it takes it), so keys
sent in a burst test neither the program nor Orca. The words about a control must come
after the key that moves the focus to it, and nothing may be said of a control the focus
has left.
"""

import os
import unittest

from harness import atspi
from harness.display import Mutter
from harness.orca import Orca, missing
from harness.tarnwick import (BOX_TITLE, GENERATE_NAME, GENERATED, LENGTH_NAME, MAIN_TITLE,
                              PASSWORD_NAME, SPECIAL_NAME, Tarnwick, TarnwickTestCase,
                              WaylandTarnwick)

# Orca's words for each control of the main window as the focus reaches it, with the
# length at its start value and the box not ticked.
PASSWORD = f"{PASSWORD_NAME} read only text."
GENERATE = f"{GENERATE_NAME} push button."
LENGTH = f"{LENGTH_NAME} 8 spin button."
SPECIAL = f"{SPECIAL_NAME} check box not checked."
SPECIAL_TICKED = f"{SPECIAL_NAME} check box checked."
CONTROLS = (PASSWORD, GENERATE, LENGTH, SPECIAL, SPECIAL_TICKED)
# Key echo: Orca names each key it hears (with a space, for the locking keys' state).
ECHO = {"Tab": "tab ", "space": "space ", "Return": "return ", "Escape": "escape ",
        "Down": "down "}


def box_words(password):
    """What Orca says of the box that Generate opens: its role and title, the message
    (Orca ends a phrase that ends in a letter or digit with a period), the focused OK."""
    message = GENERATED + password
    return ["alert " + BOX_TITLE + ".", message + "." if message[-1].isalnum() else message,
            "OK push button."]


class SpokenWindow:
    """The checks, for a test case that runs Orca and the program on one desktop."""

    orca = None

    @classmethod
    def start_orca(cls, display):
        if missing():
            raise RuntimeError("missing: " + ", ".join(missing()) +
                               " (install with scripts/deps.sh e2e)")
        # Its debug output and the speech server's log stay beside a failure's screenshot.
        log_dir = os.path.join(cls.artifacts, "orca-" + cls.__name__)
        os.makedirs(log_dir, exist_ok=True)
        cls.orca = Orca(display, log_dir).start()
        cls.addClassCleanup(cls.orca.close)

    def press(self, key, expected):
        """Presses `key` and waits for Orca to say `expected`; returns what it said of the
        key, its echo left out."""
        mark = self.orca.mark()
        self.keys(key)
        heard = self.orca.wait_for(mark, expected)
        return [u for u in heard if u != ECHO.get(key)]

    def check_focus_words(self, heard, expected, where=""):
        """`heard` ends in `expected`, and names no other control of the window."""
        self.assertEqual(heard[-1], expected, where)
        stale = [u for u in heard[:-1] if u in CONTROLS]
        self.assertEqual(stale, [], f"{where}: said before {expected!r}: {heard}")

    def check_round_the_window(self, start):
        """`start` starts the program and returns it, Orca listening."""
        mark = self.orca.mark()
        program = start()
        program.main_window()
        heard = self.orca.wait_for(mark, PASSWORD)
        self.assertEqual(heard, [MAIN_TITLE + " frame.", PASSWORD])

        # Twice round the window, the box ticked on the way, as in tab order.
        round_ = [("Tab", GENERATE), ("Tab", LENGTH), ("Tab", SPECIAL),
                  ("space", "checked"), ("Tab", PASSWORD),
                  ("Tab", GENERATE), ("Tab", LENGTH), ("Tab", SPECIAL_TICKED),
                  ("Tab", PASSWORD), ("Tab", GENERATE)]
        for step, (key, expected) in enumerate(round_, 1):
            self.check_focus_words(self.press(key, expected), expected, f"key {step}, {key}")
        return program

    def check_generate(self, program):
        """Generate from its button by Space: the box read whole, then the button again."""
        heard = self.press("space", "OK push button.")
        password = atspi.text_of(program.control("Edit1"))
        self.assertEqual(len(password), 8)
        self.assertEqual(heard[-3:], box_words(password))
        self.check_focus_words(self.press("Return", GENERATE), GENERATE)

    def check_menu(self):
        """The File menu by Alt+F, its items by the arrow keys, then Escape back to the
        window; each key fails unless Orca says its words. Qt's menu is a window of its
        own, outside the menu bar, so Orca names its items alone, not "File menu"."""
        self.open_file_menu()
        self.press("Down", "Exit.")
        self.press("Escape", "File.")
        self.check_focus_words(self.press("Escape", GENERATE), GENERATE)

    def open_file_menu(self):
        """Alt+F, Alt held until Orca has heard it: in one burst, Qt (which holds each key
        until Orca has answered) now and then took Alt for pressed and released alone,
        and closed the menu that F had opened."""
        mark = self.orca.mark()
        self.xdotool("keydown", "alt")
        try:
            self.orca.wait_for(mark, "left alt ")
            mark = self.orca.mark()
            self.xdotool("key", "f")
            self.orca.wait_for(mark, "Save Password.")
        finally:
            self.xdotool("keyup", "alt")

    def test_what_orca_says_round_the_window_on_generate_and_in_the_menu(self):
        program = self.check_round_the_window(self.start_program)
        self.check_generate(program)
        self.check_menu()


class OrcaX11Test(SpokenWindow, TarnwickTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.start_orca(cls.display)

    def keys(self, key):
        self.desktop.key(key)

    def xdotool(self, *args):
        self.desktop.xdotool(*args)

    def start_program(self):
        program = Tarnwick(self.desktop, self.bin_path, self.startdir, self.workdir)
        self.programs.append(program)
        return program


class OrcaMutterTest(SpokenWindow, TarnwickTestCase):
    """GNOME's compositor, nested in the X server, keys through xdotool into its window.
    (Not sway with wtype: each wtype call brings a keyboard of its own and takes it away
    again, which deactivates the window; with Orca running, Qt holds the key until Orca
    has answered, so the Tab moved the focus in a window that had lost the keyboard, and
    Orca heard of it only when the next key's keyboard came: one key late.)"""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.mutter = Mutter(cls.display).start()
        cls.addClassCleanup(cls.mutter.close)
        cls.start_orca(cls.display)

    def keys(self, key):
        self.mutter.keys(key)

    def xdotool(self, *args):
        self.mutter.focus()
        self.desktop.xdotool(*args)

    def start_program(self):
        program = WaylandTarnwick(self.mutter, self.bin_path, self.startdir, self.workdir)
        self.programs.append(program)
        return program


if __name__ == "__main__":
    unittest.main()
