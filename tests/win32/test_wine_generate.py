"""Generate, the length field's rules and the check box, driven by keyboard and mouse."""

import os
import shutil
import string
import tempfile
import unittest

from wine import BOX_LINE, CAPTION, TIMEOUT, WineTestCase, center, wait_until

ALNUM = set(string.ascii_letters + string.digits)
SPECIAL = set("!#$%&()=~@*+-_/?<>")


class Generate(WineTestCase):
    def test_password_is_in_the_field_and_in_a_box_with_no_icon(self):
        program = self.launch()
        program.click("Button1")
        box = program.box()
        self.assertEqual(box["text"], CAPTION)
        self.assertEqual(box["owner"], program.main_window(active=False)["hwnd"])
        # The field is set before the box is shown.
        password = program.control("Edit1")["text"]
        self.assertEqual(box["boxtext"], "PW generated: " + password)
        self.assertEqual(len(password), 8)
        self.assertLessEqual(set(password), ALNUM)
        icons = [c for c in box["children"] if "icon" in c]
        self.assertTrue(all(not c["icon"] for c in icons), icons)
        self.assertEqual([c["text"] for c in box["children"] if c["class"] == "Button"], ["OK"])
        self.desktop.key("Return")
        program.wait_gone(box["hwnd"])
        # The field can be selected and copied, as a person would.
        program.click("Edit1")
        self.desktop.key("ctrl+a")
        self.assertEqual(self.desktop.copy("ctrl+c"), password)
        # Each press replaces the password.
        second = self.generate(program)
        self.assertNotEqual(second, password)
        self.assertEqual(program.control("Edit1")["text"], second)

    def test_the_boxes_caption_is_the_name_the_program_was_started_by(self):
        # A hard link is made beside the program: it cannot leave its file system.
        beside = tempfile.mkdtemp(prefix="links-", dir=os.path.dirname(self.exe))
        self.addCleanup(shutil.rmtree, beside)
        hard = os.path.join(beside, "PwGen.bin")
        os.link(self.exe, hard)
        for how, exe, caption in (("directly", self.exe, CAPTION),
                                  ("through a hard link", hard, "Pwgen")):
            with self.subTest(how=how):
                program = self.launch(exe=exe)
                program.click("Button1")
                box = program.window("#32770")  # the box, whatever its caption
                self.assertEqual(box["text"], caption)
                self.desktop.key("Return")
                program.wait_gone(box["hwnd"])
                program.menu("e")  # Exit: the next run's window is then the only one
                self.assertEqual(program.wait_exit(), 0)

    def test_the_field_takes_no_typing(self):
        program = self.launch()
        password = self.generate(program)
        program.click("Edit1")
        self.desktop.key("End", "BackSpace", "Delete")
        self.desktop.type("abc")
        self.desktop.key("ctrl+a", "ctrl+x", "ctrl+v")
        # Home has an effect a test can see: once it shows, every key before it was handled.
        self.desktop.key("Home")
        self.assertBecomes(program, "Edit1", "selection", [0, 0])
        self.assertEqual(program.control("Edit1")["text"], password)

    def test_length_field(self):
        # What is entered, how, the length drawn, and what the field then shows.
        cases = [
            ("500", False, 100, "100"),
            ("1", False, 2, "2"),
            ("-7", False, 2, "2"),
            ("12345678901", False, 2, "12345678901"),
            ("150", False, 100, "100"),  # wider than the field: it scrolls
            ("word", True, 2, "word"),
            ("0x10", True, 16, "0x10"),
            ("12", True, 12, "12"),
        ]
        program = self.launch()
        for text, paste, length, shown in cases:
            with self.subTest(text=text, paste=paste):
                self.set_length(program, text, paste)
                self.assertEqual(len(self.generate(program)), length)
                self.assertEqual(program.control("SpinEdit1")["text"], shown)

    def test_the_number_is_corrected_when_another_control_takes_the_focus_only(self):
        program = self.launch()
        self.set_length(program, "500")
        self.assertBecomes(program, "SpinEdit1", "text", "500")
        program.close_menu(program.open_menu(), "Escape")
        self.desktop.key("Escape")  # leaves the menu bar
        program.main_window()
        self.assertEqual(program.control("SpinEdit1")["text"], "500")
        self.assertEqual(len(self.generate(program)), 100)
        self.assertEqual(program.control("SpinEdit1")["text"], "100")
        self.set_length(program, "-7")
        self.desktop.key("Tab")
        self.assertBecomes(program, "SpinEdit1", "text", "2")

    def test_typing_refuses_letters_and_arrows_step_within_the_range(self):
        program = self.launch()
        self.set_length(program, "9a.x+")
        self.assertBecomes(program, "SpinEdit1", "text", "9.+")
        # The last key steps back from the limit: had the field gone past it, it would not
        # show the number next to the limit.
        self.set_length(program, "99")
        self.desktop.key("Up", "Up", "Up", "Down")
        self.assertBecomes(program, "SpinEdit1", "text", "99")
        self.set_length(program, "3")
        self.desktop.key("Down", "Down", "Down", "Up")
        self.assertBecomes(program, "SpinEdit1", "text", "3")
        # The up-down buttons by mouse: a word counts as 2, so one step up gives 3.
        self.set_length(program, "word", paste=True)
        self.assertBecomes(program, "SpinEdit1", "text", "word")
        x, y, w, h = program.control("SpinEdit1.UpDown")["rect"]
        self.desktop.click(x + w // 2, y + h // 4)
        self.assertBecomes(program, "SpinEdit1", "text", "3")
        # Held down, the button repeats its step.
        self.desktop.xdotool("mousemove", x + w // 2, y + h // 4, "mousedown", "1", "sleep", "1.5",
                             "mouseup", "1")
        wait_until(lambda: int(program.control("SpinEdit1")["text"]) > 5,
                   "the held button to repeat its step", TIMEOUT, interval=0.1)

    def test_enter_and_space_on_the_focused_button_generate(self):
        program = self.launch()

        def press(key):
            self.desktop.key(key)
            box = program.box()
            self.assertEqual(box["boxtext"], "PW generated: " + program.control("Edit1")["text"])
            self.desktop.key("Return")
            program.wait_gone(box["hwnd"])
            program.main_window()

        self.desktop.key("Tab")  # Edit1 to Button1
        press("Return")
        press("space")
        # Focused by the mouse rather than by Tab, the button is not made the default one.
        self.generate(program)
        press("Return")

    def test_entering_the_fields_by_tab_selects_their_text(self):
        program = self.launch()
        self.generate(program)
        self.desktop.key("Tab", "Tab", "Tab")  # from Button1: SpinEdit1, CheckBox1, Edit1
        self.assertBecomes(program, "Edit1", "focused", True)
        edit = program.control("Edit1")
        self.assertEqual(edit["selection"], [0, len(edit["text"])])
        self.desktop.key("Tab", "Tab")
        self.assertBecomes(program, "SpinEdit1", "focused", True)
        self.assertEqual(program.control("SpinEdit1")["selection"], [0, 1])


class CheckBox(WineTestCase):
    def test_mouse_alt_comma_and_comma_on_the_button_toggle_it(self):
        program = self.launch()
        self.set_length(program, "100")
        program.click("CheckBox1")
        self.assertBecomes(program, "CheckBox1", "checked", 1)
        # Ticked by the mouse, the box lets the specials in: 100 characters from 80 without
        # one of the 18 specials would happen with p < 1e-10.
        password = self.generate(program)
        self.assertLessEqual(set(password), ALNUM | SPECIAL)
        self.assertTrue(set(password) & SPECIAL, password)
        self.desktop.key("alt+comma")
        self.assertBecomes(program, "CheckBox1", "checked", 0)
        program.click("Button1")
        box = program.box()
        self.desktop.key("Return")
        program.wait_gone(box["hwnd"])
        program.main_window()
        self.assertTrue(program.control("Button1")["focused"])
        self.desktop.key("comma")
        self.assertBecomes(program, "CheckBox1", "checked", 1)

    def test_special_characters_only_when_checked(self):
        program = self.launch()
        self.set_length(program, "100")
        plain = self.generate(program) + self.generate(program)
        self.assertLessEqual(set(plain), ALNUM)
        program.click("CheckBox1")
        special = self.generate(program) + self.generate(program)
        self.assertLessEqual(set(special), ALNUM | SPECIAL)
        # 200 draws from 80 characters without one of the 18 specials: p < 1e-21.
        self.assertTrue(set(special) & SPECIAL)


class SecretCopy(WineTestCase):
    """Copies of the password carry the formats that keep it out of Windows' clipboard
    history, its cloud clipboard and clipboard monitors."""

    def test_copies_from_the_field_are_marked(self):
        program = self.launch()
        password = self.generate(program)
        edit = program.control("Edit1")

        def by_menu():
            before = set(self.desktop.visible_windows())
            self.desktop.right_click(*center(edit))
            wait_until(lambda: [w for w in self.desktop.visible_windows()
                                if w not in before and self.desktop.is_popup(w)],
                       "the context menu", TIMEOUT)
            self.desktop.key("c")  # &Copy

        for how, action in (("ctrl+c", lambda: self.desktop.key("ctrl+c")),
                            ("ctrl+Insert", lambda: self.desktop.key("ctrl+Insert")),
                            ("context menu", by_menu)):
            with self.subTest(how=how):
                program.click("Edit1")
                self.desktop.key("ctrl+a")
                self.assertEqual(self.desktop.copy_by(action), password)
                self.assertSecretOnClipboard(password)

    def test_the_box_copies_its_whole_text_marked(self):
        # Windows' box copies caption, text and buttons; the program makes that copy itself
        # (Wine's box makes none), with the password in it.
        program = self.launch()
        program.click("Button1")
        box = program.box()
        password = program.control("Edit1")["text"]
        self.assertBoxCopies(box, f"{BOX_LINE}{CAPTION}\r\n{BOX_LINE}PW generated: {password}\r\n"
                                  f"{BOX_LINE}OK   \r\n{BOX_LINE}")
        # The box goes on as before; the field's copy is not touched.
        self.desktop.key("Return")
        program.wait_gone(box["hwnd"])
        program.click("Edit1")
        self.desktop.key("ctrl+a")
        self.assertEqual(self.desktop.copy("ctrl+c"), password)
        self.assertSecretOnClipboard(password)


class LongPaste(WineTestCase):
    def test_a_paste_longer_than_an_edit_takes_by_default_is_taken_whole(self):
        # An edit keeps 30,000 characters unless told otherwise: the blanks would stay and
        # the number be cut off, leaving a 2-character password. 32,767 blanks are past
        # what Qt's line edit keeps by default, the same case as the Linux program's.
        program = self.launch()
        for blanks in (31000, 32767):
            with self.subTest(blanks=blanks):
                self.set_length(program, " " * blanks + "50", paste=True)
                self.assertEqual(len(program.control("SpinEdit1")["text"]), blanks + 2)
                self.assertEqual(len(self.generate(program)), 50)


if __name__ == "__main__":
    unittest.main()
