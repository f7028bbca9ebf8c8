"""Every copy of a password carries, beside the text a paste receives, the hint that
clipboard managers (KDE's Klipper, and those following KeePassXC) read as "keep it out of
the history": the field's Ctrl+C, Ctrl+Insert and context menu, and Ctrl+C on the text
selected in the message box."""

import unittest

from harness import atspi
from harness.display import wait_until
from harness.program import TIMEOUT
from harness.tarnwick import BOX_TITLE, GENERATED, TarnwickTestCase

HINT = "x-kde-passwordManagerHint"


class SecretCopyTest(TarnwickTestCase):
    def assert_marked(self, copied, text):
        self.assertEqual(copied, text)
        self.assertIn(HINT, self.desktop.clipboard_targets())
        self.assertEqual(self.desktop.clipboard_as(HINT), b"secret")

    def test_copies_from_the_field(self):
        program = self.launch()
        password = self.generate(program)
        for keys in ("ctrl+c", "ctrl+Insert"):
            with self.subTest(keys=keys):
                self.assert_marked(self.copy_field(program, "Edit1", keys), password)
        with self.subTest("context menu"):
            x, y = atspi.center(program.control("Edit1"))
            self.desktop.click(x, y)
            self.desktop.key("ctrl+a")

            def copy_by_menu():
                before = set(self.desktop.visible_windows())
                self.desktop.right_click(x, y)
                wait_until(lambda: [w for w in self.desktop.visible_windows()
                                    if w not in before and self.desktop.is_popup(w)],
                           "the context menu", TIMEOUT)
                self.desktop.key("c")  # &Copy
            self.assert_marked(self.desktop.copy_by(copy_by_menu), password)

    def test_copy_from_the_message_box(self):
        program = self.launch()
        program.click(program.control("Button1"))
        box = program.wait_window(BOX_TITLE)
        text = program.box_text()
        label = atspi.find(program.top_level(atspi.role.ALERT, BOX_TITLE), atspi.role.LABEL, text)
        x, y = atspi.center(label)
        # Three clicks select the whole line, which Ctrl+C then copies.
        self.desktop.xdotool("mousemove", x, y, "click", "--repeat", "3", "--delay", "80", "1")
        self.assert_marked(self.desktop.copy("ctrl+c"), text)
        self.assertTrue(text.startswith(GENERATED))
        self.desktop.key("Return")
        program.wait_gone(box)


if __name__ == "__main__":
    unittest.main()
