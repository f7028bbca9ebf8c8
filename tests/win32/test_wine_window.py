"""The main window as created: size, layout, texts and focus, at 96 and at 192 dpi."""

import unittest

from wine import WineTestCase

# Left, top, width, height in the client area at 96 dpi. SpinEdit1's box holds its edit
# and, at its right, the up-down buttons.
LAYOUT = {
    "Edit1": (89, 14, 624, 25),
    "Button1": (120, 48, 181, 31),
    "SpinEdit1": (30, 14, 51, 27),
    "CheckBox1": (120, 86, 521, 17),
    "Label1": (355, 126, 366, 17),
    "Label2": (15, 48, 80, 17),
}


class WindowLayout:
    """Checks shared by both resolutions; `factor` is the resolution over 96 dpi."""

    factor = 1

    def layout(self, program):
        main = program.main_window()
        ox, oy = main["origin"]
        boxes = {}
        for name in LAYOUT:
            x, y, w, h = program.control(name, main)["rect"]
            boxes[name] = [x - ox, y - oy, w, h]
        ux, uy, uw, uh = program.control("SpinEdit1.UpDown", main)["rect"]
        # The field is its edit and its buttons side by side.
        edit = boxes["SpinEdit1"]
        self.assertEqual((ux - ox, uy - oy, uh), (edit[0] + edit[2], edit[1], edit[3]))
        edit[2] += uw
        return main, boxes

    def test_client_area_and_controls_follow_the_stored_layout(self):
        program = self.launch()
        main, boxes = self.layout(program)
        f = self.factor
        self.assertEqual(main["client"][2:], [723 * f, 153 * f])
        for name, box in LAYOUT.items():
            expected = [v * f for v in box]
            if name.startswith("Label"):
                # Labels grow to their text rather than wrap it.
                self.assertEqual(boxes[name][:2] + boxes[name][3:], expected[:2] + expected[3:])
                self.assertGreaterEqual(boxes[name][2], expected[2], name)
            else:
                self.assertEqual(boxes[name], expected, name)

    def test_texts_state_and_focus_at_start(self):
        program = self.launch()
        main = program.main_window()
        self.assertTrue(main["menu"])
        texts = {name: program.control(name, main)["text"] for name in LAYOUT}
        self.assertEqual(texts, {
            "Edit1": "",
            "Button1": "Generate new PW",
            "SpinEdit1": "8",
            "CheckBox1": "Include some special characters, #,$,%,&,(,),@,*,?m!,etc.",
            "Label1": "Made by the Tarnwick developers",
            "Label2": "Digits for PW",
        })
        self.assertEqual(program.control("CheckBox1", main)["checked"], 0)
        self.assertTrue(program.control("Edit1", main)["focused"])


class At96Dpi(WindowLayout, WineTestCase):
    def test_show_state_from_the_launcher(self):
        # SW_SHOWMAXIMIZED, SW_SHOWMINNOACTIVE, and SW_SHOWMINIMIZED, which asks for an
        # active window and so gets a normal one.
        for show, maximized, minimized in ((3, True, False), (7, False, True), (2, False, False)):
            with self.subTest(show=show):
                program = self.launch(show=show, active=not minimized)
                main = program.main_window(active=False)
                self.assertEqual((main["maximized"], main["minimized"]), (maximized, minimized))
                if minimized:
                    self.assertFalse(main["active"])
                program.stop()


class At192Dpi(WindowLayout, WineTestCase):
    # The window must fit on the screen, or the window manager shrinks it.
    screen = "1920x1200"
    dpi = 192
    factor = 2


if __name__ == "__main__":
    unittest.main()
