"""Generate new PW: the message box, the password field and the length field."""

import unittest

from harness import atspi
from harness.tarnwick import BOX_TITLE as TITLE
from harness.tarnwick import GENERATED as PREFIX
from harness.tarnwick import TarnwickTestCase


class GenerateTest(TarnwickTestCase):
    def test_each_press_shows_a_fresh_password_in_box_and_field(self):
        program = self.launch()
        passwords = []
        for dismiss in ("Enter", "OK button"):
            with self.subTest(dismiss=dismiss):
                program.click(program.control("Button1"))
                box = program.wait_window(TITLE)
                text = program.box_text(TITLE)
                self.assertRegex(text, "^" + PREFIX + "[A-Za-z0-9]{8}$")
                password = text[len(PREFIX):]
                # The field is set before the box is shown.
                self.assertEqual(atspi.text_of(program.control("Edit1")), password)
                if dismiss == "Enter":
                    self.desktop.key("Return")
                else:
                    box_node = program.top_level(atspi.role.ALERT, TITLE)
                    program.click(atspi.find(box_node, atspi.role.PUSH_BUTTON, "OK"))
                program.wait_gone(box)
                self.assertEqual(self.copy_field(program, "Edit1"), password)
                passwords.append(password)
        self.assertEqual(len(set(passwords)), len(passwords), passwords)

    def test_typed_length_is_brought_into_range(self):
        program = self.launch()
        for typed, length in (("500", 100), ("1", 2)):
            with self.subTest(typed=typed):
                self.set_length(program, typed)
                password = self.generate(program)
                self.assertEqual(len(password), length)
                self.assertRegex(password, "^[A-Za-z0-9]+$")
                self.assertEqual(self.copy_field(program, "SpinEdit1"), str(length))


if __name__ == "__main__":
    unittest.main()
