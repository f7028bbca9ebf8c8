"""Drives the real program the way a screen reader does: through the AT-SPI tree.

The harness switches the desktop's accessibility on as a screen reader would; the tests
check the names, states and texts that the program exposes, pressing buttons and menu
items through their accessible actions only.
"""

import unittest

from harness import atspi
from harness.atspi import descendants, do_action, states, text_of
from harness.tarnwick import (ALPHANUMERIC, GENERATE_NAME, GENERATED, LENGTH_NAME, MAIN_TITLE,
                              PASSWORD_NAME, SPECIAL_NAME, SPECIALS, TarnwickTestCase)

TIMEOUT = atspi.TIMEOUT


class RunningProgram:
    """The program's main window and message boxes, seen through its accessibility tree."""

    def __init__(self, program):
        self.program = program
        self.process = program.proc
        self.app = program.app()
        self.window = program.top_level(atspi.role.FRAME, MAIN_TITLE)

    def find(self, role, name, root=None):
        return atspi.find(root or self.window, role, name)

    def box(self):
        """The message box, once it is open."""
        def probe():
            return next((w for w in atspi.children(self.app)
                         if w.getRole() in (atspi.role.ALERT, atspi.role.DIALOG)), None)

        return atspi.wait_for("the message box", probe)

    def generate(self):
        """Presses Generate; returns the password the message box reports, after OK."""
        do_action(self.find(atspi.role.PUSH_BUTTON, GENERATE_NAME), "Press")
        box = self.box()
        message = atspi.wait_for("the message in the box", lambda: next(
            (n for n in atspi.labels(box) if n.startswith(GENERATED)), None))
        title = box.name
        do_action(self.find(atspi.role.PUSH_BUTTON, "OK", root=box), "Press")
        atspi.wait_for("the message box to close", lambda: all(
            w.getRole() not in (atspi.role.ALERT, atspi.role.DIALOG)
            for w in atspi.children(self.app)))
        return title, message[len(GENERATED):]


class AccessibilityTest(TarnwickTestCase):
    def setUp(self):
        super().setUp()
        self.program = RunningProgram(self.launch())

    def test_controls_bear_their_names(self):
        p = self.program
        length = p.find(atspi.role.SPIN_BUTTON, LENGTH_NAME)
        password = p.find(atspi.role.TEXT, PASSWORD_NAME)
        p.find(atspi.role.PUSH_BUTTON, GENERATE_NAME)
        special = p.find(atspi.role.CHECK_BOX, SPECIAL_NAME)

        self.assertEqual(text_of(length), "8")
        self.assertIn(atspi.state.FOCUSABLE, states(length))
        self.assertNotIn(atspi.state.READ_ONLY, states(length))
        self.assertEqual(text_of(password), "")
        self.assertIn(atspi.state.READ_ONLY, states(password))
        self.assertNotIn(atspi.state.CHECKED, states(special))

        # The label names the field that holds the length editor.
        label = p.find(atspi.role.LABEL, LENGTH_NAME)
        targets = [t for r in label.getRelationSet()
                   if r.getRelationType() == atspi.relation.LABEL_FOR
                   for t in (r.getTarget(i) for i in range(r.getNTargets()))]
        self.assertTrue(any(length in list(descendants(t)) for t in targets),
                        "the label 'Digits for PW' is not the label of the length field")

        # Nothing a user can reach is left without a name, menus included.
        controls = {atspi.role.TEXT, atspi.role.PUSH_BUTTON, atspi.role.CHECK_BOX,
                    atspi.role.SPIN_BUTTON, atspi.role.MENU_ITEM, atspi.role.MENU}
        unnamed = [n.getRoleName() for n in descendants(p.window)
                   if (n.getRole() in controls or atspi.state.FOCUSABLE in states(n))
                   and not n.name]
        self.assertEqual(unnamed, [])
        menu_items = [n.name for n in descendants(p.window)
                      if n.getRole() == atspi.role.MENU_ITEM]
        self.assertEqual(menu_items, ["File", "Save Password", "Exit"])

    def test_field_exposes_the_generated_password(self):
        p = self.program
        password = p.find(atspi.role.TEXT, PASSWORD_NAME)
        seen = []
        for _ in range(2):
            title, reported = p.generate()
            self.assertEqual(title, "tarnwick")  # the box is named after the program
            self.assertEqual(len(reported), 8)
            self.assertLessEqual(set(reported), ALPHANUMERIC)
            self.assertEqual(text_of(password), reported)
            # The field keeps its name: the password is its text, not its name.
            self.assertEqual(password.name, PASSWORD_NAME)
            seen.append(reported)
        self.assertNotEqual(seen[0], seen[1])

    def test_length_field_is_a_spin_button_with_its_value_and_range(self):
        p = self.program
        length = p.find(atspi.role.SPIN_BUTTON, LENGTH_NAME)
        value = length.queryValue()
        self.assertEqual((value.currentValue, value.minimumValue, value.maximumValue),
                         (8, 2, 100))
        # The value follows the text, whichever way it changes.
        length.queryEditableText().setTextContents("42")
        atspi.wait_for("the typed length", lambda: length.queryValue().currentValue == 42)
        self.assertEqual(text_of(length), "42")
        do_action(p.find(atspi.role.PUSH_BUTTON, "Up"), "Press")
        atspi.wait_for("the stepped length", lambda: length.queryValue().currentValue == 43)
        # A screen reader may set the value; it stays within the range.
        length.queryValue().currentValue = 500
        atspi.wait_for("the set length", lambda: text_of(length) == "100")
        self.assertEqual(length.queryValue().currentValue, 100)

    def test_length_and_check_box_work_through_the_accessibility_layer(self):
        p = self.program
        length = p.find(atspi.role.SPIN_BUTTON, LENGTH_NAME)
        length.queryEditableText().setTextContents("60")
        atspi.wait_for("the new length", lambda: text_of(length) == "60")
        special = p.find(atspi.role.CHECK_BOX, SPECIAL_NAME)
        do_action(special, "Toggle", "Press")
        atspi.wait_for("the check box to be checked",
                       lambda: atspi.state.CHECKED in states(special))

        passwords = [p.generate()[1] for _ in range(3)]
        for password in passwords:
            self.assertEqual(len(password), 60)
            self.assertLessEqual(set(password), ALPHANUMERIC | SPECIALS)
        # 180 characters from the full alphabet without a single special one: p < 1e-20.
        self.assertTrue(set("".join(passwords)) & SPECIALS)

    def test_a_press_that_moves_no_focus_uses_the_length_brought_into_range(self):
        # A screen reader's press leaves the focus where it was: the field never loses it.
        p = self.program
        length = p.find(atspi.role.SPIN_BUTTON, LENGTH_NAME)
        for typed in ("500", "2147483647"):
            with self.subTest(typed):
                length.queryEditableText().setTextContents(typed)
                atspi.wait_for("the typed length", lambda: text_of(length) == typed)
                self.assertEqual(len(p.generate()[1]), 100)
                self.assertEqual(text_of(length), "100")

    def test_exit_menu_item_ends_the_program(self):
        p = self.program
        exit_item = p.find(atspi.role.MENU_ITEM, "Exit")
        try:
            do_action(exit_item, "Press")
        except Exception:
            pass  # the program may end before it answers the call
        self.assertEqual(p.process.wait(timeout=TIMEOUT), 0)


if __name__ == "__main__":
    unittest.main()
