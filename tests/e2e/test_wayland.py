"""The program natively on Wayland, under sway, GNOME's compositor (mutter) and KDE's
(KWin, with its title bars and without): the window's size, Generate, Save, the menu's
access keys, the two ways of ending, and the boxes over the main window with their
captions whole."""

import os
import re
import subprocess
import tempfile
import unittest

from harness import atspi
from harness.display import KWin, Mutter, Sway, wait_until
from harness.tarnwick import BOX_TITLE, GENERATED, SAVE_DIALOG, WaylandTarnwick, layout
from harness.tarnwick import read_saved, shared_display
from harness.testcase import ProgramTestCase

# Qt draws the title bar itself where the compositor does not: it centres the caption in a
# 14-pixel font and cuts it 74 pixels before the right edge (the title-bar buttons), so a
# box shows its caption whole when it is this much wider than the caption.
TITLE_PIXELS = 14
TITLE_BAR_ROOM = 2 * 74


def caption_width(text):
    """The width of `text` in Qt's default font at the title bar's size."""
    font = subprocess.run(["fc-match", "-f", "%{file}", "sans-serif"], capture_output=True,
                          text=True, check=True).stdout
    out = subprocess.run(["convert", "-density", "72", "-font", font, "-pointsize",
                          str(TITLE_PIXELS), f"label:{text}", "-trim", "-format", "%w", "info:"],
                         capture_output=True, text=True, check=True)
    return int(out.stdout)


class WaylandTestCase(ProgramTestCase):
    compositor = None

    @classmethod
    def setUpClass(cls):
        cls.bin_path = os.environ.get("TARNWICK_BIN", "")
        if not os.access(cls.bin_path, os.X_OK):
            raise RuntimeError(f"TARNWICK_BIN is not a program: {cls.bin_path!r}")
        cls.use_artifacts()
        cls.display = shared_display()

    @classmethod
    def start(cls, compositor):
        cls.desktop = compositor
        cls.addClassCleanup(compositor.close)
        return compositor

    def launch(self, compositor=None):
        program = WaylandTarnwick(compositor or self.desktop, self.bin_path, self.startdir,
                                  self.workdir)
        self.programs.append(program)
        program.main_window()
        return program

    def generate(self, program):
        """Generate new PW by keyboard (the focus starts in the password field, the
        button is next in tab order); the box's node and the password it shows."""
        self.desktop.keys(*self.GENERATE_KEYS)
        box = program.active(atspi.role.ALERT, BOX_TITLE)
        text = atspi.wait_for("the box's text", lambda: [t for t in atspi.labels(box) if t])[0]
        self.assertTrue(text.startswith(GENERATED), text)
        password = text[len(GENERATED):]
        self.assertEqual(atspi.text_of(program.control("Edit1")), password)
        return box, password

    def dismiss(self, program):
        self.desktop.keys(*self.RETURN_KEYS)
        program.gone(atspi.role.ALERT, BOX_TITLE)

    def check_caption_whole(self, program, box):
        width, _ = program.size(box)
        self.assertGreaterEqual(width, caption_width(BOX_TITLE) + TITLE_BAR_ROOM)

    def check_box_over_the_window(self, place):
        """Generate by keyboard: the box's centre lies inside the window, its caption whole;
        `place` names the compositor's rectangle of a window (`window()`)."""
        program = self.launch()
        box, _ = self.generate(program)
        main = self.window(program, layout()["title"])[place]
        frame = self.window(program, BOX_TITLE)[place]
        centre = (frame["x"] + frame["width"] / 2, frame["y"] + frame["height"] / 2)
        self.assertTrue(main["x"] < centre[0] < main["x"] + main["width"] and
                        main["y"] < centre[1] < main["y"] + main["height"], (main, frame))
        self.check_caption_whole(program, box)
        self.dismiss(program)

    def check_box_stays_on_top_after_a_click(self, place, on_top):
        """A click on the window while the box is open leaves the box on top with the focus,
        as `on_top(program)` reads it from the compositor."""
        program = self.launch()
        self.generate(program)
        main = self.window(program, layout()["title"])[place]
        # The window's lower left corner, away from the box in its middle.
        self.desktop.click(main["x"] + 10, main["y"] + main["height"] - 10)
        box = program.active(atspi.role.ALERT, BOX_TITLE)
        atspi.wait_for("the box on top with the focus", lambda: on_top(program))
        self.assertIsNotNone(box)
        self.dismiss(program)

    def check_exit_and_close(self, close):
        """File, Exit ends the program with code 0, and so does the compositor's close,
        `close(program)`."""
        program = self.launch()
        self.menu_keys(self.EXIT_KEYS)
        self.assertEqual(program.wait_exit(timeout=15), 0)
        program = self.launch()
        close(program)
        self.assertEqual(program.wait_exit(timeout=15), 0)

    def menu_keys(self, keys):
        self.desktop.keys(*keys)

    def save_by_menu(self, program, name):
        self.menu_keys(self.SAVE_KEYS)
        program.active(atspi.role.DIALOG, SAVE_DIALOG)
        self.type_and_return(name)
        program.gone(atspi.role.DIALOG, SAVE_DIALOG)

    def check_save(self, program):
        keys = os.path.join(self.workdir, "keys")
        os.mkdir(keys)
        _, password = self.generate(program)
        self.dismiss(program)
        self.save_by_menu(program, os.path.join(keys, "mail.txt"))
        self.assertEqual(read_saved(os.path.join(keys, "mail.txt")), password.encode() + b"\r\n")
        self.assertEqual(read_saved(os.path.join(self.startdir, "dirinfo")),
                         keys.encode() + b"\r\n")


class SwayTest(WaylandTestCase):
    GENERATE_KEYS = ("-k", "Tab", "-k", "space")
    RETURN_KEYS = ("-k", "Return")
    SAVE_KEYS = ("-M", "alt", "-k", "f", "-m", "alt", "-s", "300", "-k", "s")
    EXIT_KEYS = ("-M", "alt", "-k", "f", "-m", "alt", "-s", "300", "-k", "e")

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.start(Sway(cls.display).start())

    def type_and_return(self, text):
        self.desktop.keys("-M", "ctrl", "-k", "a", "-m", "ctrl", text, "-k", "Return")

    def window(self, program, title):
        nodes = [n for n in self.desktop.windows(program.pid) if n.get("name") == title]
        self.assertEqual(len(nodes), 1, nodes)
        return nodes[0]

    def test_window_size_at_scale_1_and_2(self):
        width, height = layout()["client"][-2:]
        for scale in (1, 2):
            with self.subTest(scale=scale):
                self.desktop.msg(f"output HEADLESS-1 scale {scale}")
                self.addCleanup(self.desktop.msg, "output HEADLESS-1 scale 1")
                program = self.launch()
                geometry = self.window(program, layout()["title"])["geometry"]
                # The client area and the menu bar above it, in logical pixels.
                self.assertEqual(geometry["width"], width)
                self.assertGreater(geometry["height"], height + 15)
                self.assertLess(geometry["height"], height + 40)
                program.stop()

    def test_generate_by_keyboard_shows_the_box_over_the_window(self):
        self.check_box_over_the_window("rect")

    def test_box_stays_above_the_window_after_a_click_on_the_window(self):
        def on_top(program):
            floating = [n for n in _floating(self.desktop) if n.get("pid") == program.pid]
            return ([n["name"] for n in floating][-1:] == [BOX_TITLE] and
                    self.window(program, BOX_TITLE)["focused"])
        self.check_box_stays_on_top_after_a_click("rect", on_top)

    def test_save_through_the_dialog(self):
        self.check_save(self.launch())

    def test_exit_command_and_the_compositors_close_end_with_code_0(self):
        self.check_exit_and_close(lambda program: self.desktop.msg(f"[pid={program.pid}] kill"))


def _floating(sway):
    """sway's floating windows from bottom to top."""
    import json
    out = []

    def walk(node):
        out.extend(node.get("floating_nodes", []))
        for child in node.get("nodes", []):
            walk(child)
    walk(json.loads(sway.msg("-t", "get_tree")))
    return out


def changed_area(before, after, outside=None):
    """The box (left, top, right, bottom) around what differs between two screenshots
    (Mutter.pixels) by more than the background's dithering, leaving out the area
    `outside`; or None."""
    with tempfile.TemporaryDirectory() as tmp:
        paths = [os.path.join(tmp, name) for name in ("before.ppm", "after.ppm")]
        for path, data in zip(paths, (before, after)):
            with open(path, "wb") as f:
                f.write(data)
        # The opening drops what is smaller than a window: mutter's pointer, which it draws
        # anew wherever it repaints.
        cmd = ["convert", *paths, "-compose", "difference", "-composite", "-colorspace", "gray",
               "-threshold", "12%", "-morphology", "Open", "Square:12"]
        if outside:
            cmd += ["-fill", "black", "-draw", "rectangle %d,%d %d,%d" % outside]
        out = subprocess.run(cmd + ["-format", "%@", "info:"], capture_output=True, text=True,
                             check=True).stdout
    width, height, left, top = map(int, re.fullmatch(r"(\d+)x(\d+)\+(\d+)\+(\d+)", out).groups())
    if width == 0 or height == 0:
        return None
    return left, top, left + width - 1, top + height - 1


class MutterTest(WaylandTestCase):
    GENERATE_KEYS = ("Tab", "space")
    RETURN_KEYS = ("Return",)
    SAVE_KEYS = ("alt+f", "s")
    EXIT_KEYS = ("alt+f", "e")

    def menu_keys(self, keys):
        """The menu's key, once the menu it opens is on the screen, then the item's."""
        self.desktop.keys_then_wait_for_change(keys[0])
        self.desktop.keys(*keys[1:])

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.start(Mutter(cls.display).start())

    def type_and_return(self, text):
        """Types over the focused field of the save dialog; under load the nested
        compositor can lose a typed key, so the field's text is checked (and typed again)
        before Return."""
        dialog = self.programs[-1].active(atspi.role.DIALOG, SAVE_DIALOG)

        def typed():
            field = next((n for n in atspi.descendants(dialog)
                          if n.getRole() == atspi.role.TEXT
                          and atspi.state.FOCUSED in atspi.states(n)), None)
            return field is not None and atspi.text_of(field) == text
        for _ in range(3):
            self.desktop.keys("ctrl+a")
            self.desktop.type(text)
            try:
                atspi.wait_for("the typed name", typed, timeout=5)
                break
            except TimeoutError:
                continue
        self.desktop.keys("Return")

    def settled_pixels(self):
        """The screen once it has stopped changing (a window finished drawing)."""
        last = [self.desktop.pixels()]

        def same():
            now = self.desktop.pixels()
            settled = now == last[0]
            last[0] = now
            return now if settled else None
        return wait_until(same, "the screen to settle", 15.0, 0.3)

    def launch_and_find(self):
        """Starts the program; the program and its main window's area on the screen."""
        empty = self.settled_pixels()
        program = self.launch()
        main = wait_until(lambda: changed_area(empty, self.settled_pixels()),
                          "the window on the screen", 15.0, 0.3)
        return program, main

    def test_generate_by_keyboard_shows_the_box_over_the_window_with_its_caption_whole(self):
        program, main = self.launch_and_find()
        before = self.settled_pixels()
        box, _ = self.generate(program)
        # Everything the box changed lies on the main window.
        self.assertIsNone(changed_area(before, self.settled_pixels(), main),
                          main)
        self.check_caption_whole(program, box)
        self.desktop.screenshot(os.path.join(self.artifacts, "mutter-box.png"))
        self.dismiss(program)

    def test_save_dialog_opens_over_the_window_and_saves(self):
        program, main = self.launch_and_find()
        keys = os.path.join(self.workdir, "keys")
        os.mkdir(keys)
        _, password = self.generate(program)
        self.dismiss(program)
        before = self.settled_pixels()
        self.menu_keys(self.SAVE_KEYS)
        program.active(atspi.role.DIALOG, SAVE_DIALOG)
        # The dialog, larger than the window, is centred on it.
        dialog = changed_area(before, self.settled_pixels(), main)
        self.assertIsNotNone(dialog)
        self.assertLess(abs((dialog[0] + dialog[2]) - (main[0] + main[2])) // 2, 40,
                        (main, dialog))
        self.type_and_return(os.path.join(keys, "mail.txt"))
        program.gone(atspi.role.DIALOG, SAVE_DIALOG)
        self.assertEqual(read_saved(os.path.join(keys, "mail.txt")), password.encode() + b"\r\n")
        self.assertEqual(read_saved(os.path.join(self.startdir, "dirinfo")),
                         keys.encode() + b"\r\n")

    def test_exit_command_ends_with_code_0(self):
        program = self.launch()
        self.menu_keys(self.EXIT_KEYS)
        self.assertEqual(program.wait_exit(timeout=15), 0)


class KWinTestCase(WaylandTestCase):
    """KWin, started once for the class, with its title bars or (DECORATIONS False)
    without."""

    GENERATE_KEYS = ("Tab", "space")
    RETURN_KEYS = ("Return",)
    SAVE_KEYS = ("alt+f", "s")
    EXIT_KEYS = ("alt+f", "e")
    DECORATIONS = True

    # Driven like the nested mutter: xdotool into the compositor's X window.
    menu_keys = MutterTest.menu_keys
    type_and_return = MutterTest.type_and_return

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.start(KWin(cls.display).start(decorations=cls.DECORATIONS))

    def window(self, program, title, compositor=None):
        windows = [w for w in (compositor or self.desktop).windows(program.pid)
                   if w["caption"] == title]
        self.assertEqual(len(windows), 1, windows)
        return windows[0]

    def check_client_area(self, program, compositor):
        """The client area below the menu bar is the window's table's, in logical pixels,
        and the surface holds it whole: KWin's title bar lies outside the surface, Qt's in
        it above the client area. The program may correct its size after the window has
        been shown: what is wrong once that has had its time fails."""
        width, height = layout()["client"][-2:]
        frame = program.main_window()
        menu = atspi.find(frame, atspi.role.MENU_BAR)

        def problems():
            window = program.size(frame)
            client = (window[0], window[1] - program.size(menu)[1])
            surface = self.window(program, layout()["title"], compositor)["buffer"]
            surface = (surface["width"], surface["height"])
            found = []
            if client != (width, height):
                found.append(f"client area {client}, not {(width, height)}")
            if self.DECORATIONS and surface != window:
                found.append(f"surface {surface}, not the window's {window}")
            if not self.DECORATIONS and not (surface[0] > window[0] and
                                             surface[1] > window[1] + 15):
                found.append(f"surface {surface} without a title bar around {window}")
            return found
        try:
            atspi.wait_for("the window at its size", lambda: not problems(), timeout=10)
        except TimeoutError:
            self.fail("; ".join(problems()))

    def check_window_size_at_scale_1_and_2(self):
        for scale in (1, 2):
            with self.subTest(scale=scale):
                kwin = self.desktop
                if scale != 1:
                    kwin = KWin(self.display).start(scale=scale, decorations=self.DECORATIONS)
                    self.addCleanup(kwin.close)
                program = self.launch(kwin)
                self.check_client_area(program, kwin)
                program.stop()


class KWinTest(KWinTestCase):
    """KWin with its own title bars (Breeze). It places windows by its "Smart" policy, so
    a box that were not tied to the main window would not land over it."""

    def test_window_size_at_scale_1_and_2(self):
        self.check_window_size_at_scale_1_and_2()

    def test_generate_by_keyboard_shows_the_box_over_the_window(self):
        self.check_box_over_the_window("frame")

    def test_box_stays_above_the_window_after_a_click_on_the_window(self):
        def on_top(program):
            windows = self.desktop.windows(program.pid)
            return windows[-1]["caption"] == BOX_TITLE and windows[-1]["active"]
        self.check_box_stays_on_top_after_a_click("frame", on_top)

    def test_save_through_the_dialog(self):
        self.check_save(self.launch())

    def test_exit_command_and_the_compositors_close_end_with_code_0(self):
        self.check_exit_and_close(
            lambda program: self.desktop.close_window(program.pid, layout()["title"]))


class KWinWithoutTitleBarsTest(KWinTestCase):
    """KWin with its title bars switched off: it leaves them to Qt only in a configure
    after the window has been sized, and Qt 6.4 draws its own title bar inside the size
    the window had. The client area must stay whole."""

    DECORATIONS = False

    def test_window_size_at_scale_1_and_2(self):
        self.check_window_size_at_scale_1_and_2()


if __name__ == "__main__":
    unittest.main()
