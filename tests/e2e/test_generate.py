"""Generate new PW: the message box, the password field and the length field."""

import unittest

from e2e import DesktopTestCase

TITLE = "tarnwick"  # derived from the executable's name
PREFIX = "PW generated: "


class GenerateTest(DesktopTestCase):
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
                self.assertEqual(program.control("Edit1").text(), password)
                if dismiss == "Enter":
                    self.desktop.key("Return")
                else:
                    program.click(program.top_level("alert message", TITLE)
                                  .find("push button", "OK"))
                program.wait_gone(box)
                self.assertEqual(self.copy_field(program, "Edit1"), password)
                passwords.append(password)
        self.assertEqual(len(set(passwords)), len(passwords), passwords)

    def test_typed_length_is_brought_into_range(self):
        program = self.launch()
        for typed, length in (("500", 100), ("1", 2)):
            with self.subTest(typed=typed):
                program.click(program.control("SpinEdit1"))
                self.desktop.key("ctrl+a")
                self.desktop.type(typed)
                password = self.generate(program)
                self.assertEqual(len(password), length)
                self.assertRegex(password, "^[A-Za-z0-9]+$")
                self.assertEqual(self.copy_field(program, "SpinEdit1"), str(length))


if __name__ == "__main__":
    unittest.main()
