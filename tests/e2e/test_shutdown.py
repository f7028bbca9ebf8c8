"""The two ways of ending: File, Exit and the window manager's close."""

import unittest

from harness.tarnwick import TarnwickTestCase


class ShutdownTest(TarnwickTestCase):
    # A question box would keep the process alive, so a prompt exit shows none was asked.

    def test_exit_command_ends_the_process_with_code_0(self):
        program = self.launch()
        self.generate(program)
        program.file_menu("e")
        self.assertEqual(program.wait_exit(timeout=5), 0)

    def test_closing_the_window_ends_the_process_with_code_0(self):
        program = self.launch()
        self.generate(program)
        program.main_window()
        self.desktop.key("alt+F4")  # openbox closes the active window
        self.assertEqual(program.wait_exit(timeout=5), 0)


if __name__ == "__main__":
    unittest.main()
