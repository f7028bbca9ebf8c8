"""The two ways of ending: File > Exit and the window's close button, both with code 0."""

import re
import unittest

from wine import WineTestCase, layout


class Shutdown(WineTestCase):
    def test_exit_from_the_menu(self):
        program = self.launch()
        self.generate(program)
        program.menu("e")
        self.assertEqual(program.wait_exit(), 0)

    def test_close_button(self):
        program = self.launch()
        self.generate(program)
        title = layout()["title"]
        wid = int(self.desktop.run(["xdotool", "search", "--name", f"^{title}$"]).split()[0])
        frame = self.desktop.frame_of(wid)
        info = self.desktop.run(["xwininfo", "-id", str(frame)])
        x, y, w = (int(re.search(rf"{k}:\s+(-?\d+)", info).group(1))
                   for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width"))
        # openbox puts the close button at the title bar's right end.
        self.desktop.click(x + w - 12, y + 10)
        self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
