"""The main window as created: size, layout, texts, focus and the names screen readers
read, at 96, 144 and 192 dpi; the program's DLLs."""

import os
import shutil
import struct
import unittest

from wine import WineTestCase, layout
from harness.tarnwick import control_of


def scaled(v, dpi):
    """v at 96 dpi scaled to dpi, rounded half away from zero as the program rounds."""
    return (v * dpi + 48) // 96


class WindowLayout:
    """Checks shared by every resolution."""

    dpi = 96

    def layout(self, program):
        main = program.main_window()
        ox, oy = main["origin"]
        boxes = {}
        for c in layout()["controls"]:
            x, y, w, h = program.control(c["name"], main)["rect"]
            boxes[c["name"]] = [x - ox, y - oy, w, h]
        ux, uy, uw, uh = program.control("SpinEdit1.UpDown", main)["rect"]
        # The field is its edit and its buttons side by side.
        edit = boxes["SpinEdit1"]
        self.assertEqual((ux - ox, uy - oy, uh), (edit[0] + edit[2], edit[1], edit[3]))
        edit[2] += uw
        return main, boxes

    def expected(self, box):
        """A box of the table at this resolution."""
        return [scaled(v, self.dpi) for v in box]

    def test_client_area_and_controls_follow_the_stored_layout(self):
        program = self.launch()
        main, boxes = self.layout(program)
        self.assertEqual(main["client"][2:], [scaled(v, self.dpi) for v in layout()["client"]])
        for c in layout()["controls"]:
            name, expected = c["name"], self.expected(c["box"])
            if c["kind"] == "label":
                # Labels grow to their text rather than wrap it.
                self.assertEqual(boxes[name][:2] + boxes[name][3:], expected[:2] + expected[3:])
                self.assertGreaterEqual(boxes[name][2], expected[2], name)
            else:
                self.assertEqual(boxes[name], expected, name)

    def test_texts_state_and_focus_at_start(self):
        program = self.launch()
        main = program.main_window()
        self.assertTrue(main["menu"])
        controls = layout()["controls"]
        texts = {c["name"]: program.control(c["name"], main)["text"] for c in controls}
        expected = {c["name"]: c["caption"] for c in controls}
        expected["SpinEdit1"] = str(layout()["length"]["initial"])
        self.assertEqual(texts, expected)
        self.assertEqual(program.control("CheckBox1", main)["checked"], 0)
        self.assertTrue(program.control("Edit1", main)["focused"])

    def test_screen_readers_name_the_length_field_only_after_its_label(self):
        program = self.launch()
        main = program.main_window()
        names = {c["name"]: program.control(c["name"], main)["name"]
                 for c in layout()["controls"]}
        self.assertEqual(names["SpinEdit1"], control_of("SpinEdit1")["accessible_name"])
        # The password field is named after no label: a screen reader must not announce
        # it as the length field, nor by the credit line.
        labels = {c["caption"] for c in layout()["controls"] if c["kind"] == "label"}
        self.assertNotIn(names["Edit1"], labels)
        self.assertEqual(names["Button1"], program.control("Button1", main)["text"])

    def test_the_length_field_shows_three_digits_whole(self):
        program = self.launch()
        field = program.control("SpinEdit1")
        room = field["formatrect"][2]
        height = scaled(layout()["font_height"], self.dpi)
        # Tahoma's digits share one width; "100" and "888" are the widest values typed.
        for text in ("100", "888", "000"):
            with self.subTest(text=text):
                self.assertLessEqual(self.desktop.text_width(height, text), room)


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


class At144Dpi(WindowLayout, WineTestCase):
    dpi = 144


class At192Dpi(WindowLayout, WineTestCase):
    # The window must fit on the screen, or the window manager shrinks it.
    screen = "1920x1200"
    dpi = 192


class PlantedDll(WineTestCase):
    def test_a_bcrypt_dll_beside_the_program_is_not_loaded(self):
        # Wine prefers its own bcrypt to a DLL in the program's folder; told to prefer a
        # native one, it loads one found there, as Windows would. The planted one gives
        # only zero bytes, so a password drawn from it is all "A".
        planted = os.path.join(os.path.dirname(os.environ["TARNWICK_INSPECT"]), "planted",
                               "bcrypt.dll")
        folder = os.path.join(self.workdir, "Downloads")
        os.makedirs(folder)
        exe = shutil.copy(self.exe, folder)
        shutil.copy(planted, folder)
        overrides = self.desktop.env["WINEDLLOVERRIDES"] + ";bcrypt=n,b"
        program = self.launch(exe=exe, env={"WINEDLLOVERRIDES": overrides})
        self.set_length(program, "100")
        password = self.generate(program)
        self.assertEqual(len(password), 100)
        self.assertNotEqual(set(password), {"A"})


class Executable(unittest.TestCase):
    """What the program's resources declare."""

    def setUp(self):
        with open(os.environ["TARNWICK_EXE"], "rb") as f:
            self.exe = f.read()

    def test_manifest_declares_windows_10_and_11(self):
        self.assertTrue(b'<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>' in self.exe)

    def test_icon_has_an_image_for_every_scale_of_the_title_bar_and_taskbar(self):
        # The icon file the resource script embeds: 100 %, 125 %, 150 % and 200 % of 16 and
        # 32 pixels, 48 for Explorer, 256 for large views.
        ico = os.path.join(os.path.dirname(__file__), "..", "..", "packaging", "icons",
                           "tarnwick.ico")
        with open(ico, "rb") as f:
            data = f.read()
        _, kind, count = struct.unpack_from("<HHH", data)
        self.assertEqual(kind, 1)
        sizes = [data[6 + 16 * i] or 256 for i in range(count)]
        self.assertEqual(sorted(sizes), [16, 20, 24, 32, 40, 48, 64, 256])
        # Each image is in the program as it is in the file (an icon group of the same size).
        for i in range(count):
            size, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
            self.assertTrue(data[offset:offset + size] in self.exe, f"image {i} of {ico}")


if __name__ == "__main__":
    unittest.main()
