"""The length field is corrected when the focus moves to another control, and only then."""

import unittest

from harness.atspi import text_of
from harness.display import wait_until
from harness.tarnwick import BOX_TITLE as TITLE
from harness.tarnwick import TarnwickTestCase


class LengthFieldTest(TarnwickTestCase):
    def shown(self, program):
        return text_of(program.control("SpinEdit1"))

    def test_menu_leaves_the_number_and_the_button_still_gets_it_corrected(self):
        program = self.launch()
        d = self.desktop
        self.set_length(program, "500")
        before = set(d.visible_windows(program.pid))
        d.key("alt+f")
        menu = wait_until(lambda: [w for w in d.visible_windows(program.pid)
                                   if w not in before and d.is_popup(w)], "the menu to open")
        self.assertEqual(self.shown(program), "500")
        d.key("Escape")
        wait_until(lambda: not set(menu) & set(d.visible_windows(program.pid)),
                   "the menu to close")
        self.assertEqual(self.shown(program), "500")

        # The focus is on the menu bar now; the button takes it from there.
        password = self.generate(program, TITLE)
        self.assertEqual(len(password), 100)
        self.assertEqual(self.shown(program), "100")

    def test_tab_corrects_the_number(self):
        program = self.launch()
        self.set_length(program, "500")
        self.desktop.key("Tab")
        wait_until(lambda: self.shown(program) == "100", "the field to show 100")
        self.assertEqual(self.copy_field(program, "SpinEdit1"), "100")


if __name__ == "__main__":
    unittest.main()
