"""Starts PROGRAM on a private desktop, waits for the main window, checks what the desktop
sees of it (title, window class), closes it through the window manager as the title bar's
close button would, and expects exit code 0.

Usage: python3 packaging/smoke_test.py PROGRAM [SCREENSHOT.png]
"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))

from harness.display import Display  # noqa: E402
from harness.program import Desktop, Program  # noqa: E402
from harness.tarnwick import MAIN_TITLE  # noqa: E402

# StartupWMClass in the desktop entry; docks match windows to menu entries by it.
WM_CLASS = ("tarnwick", "tarnwick")


def smoke(program_path, screenshot=None):
    with Display() as display:
        desktop = Desktop(display)
        start = tempfile.mkdtemp(dir=display.tmp)
        program = Program(desktop, program_path, start, display.tmp,
                          env={"QT_QPA_PLATFORM": "xcb"})
        try:
            window = program.wait_window(MAIN_TITLE, timeout=30)
            wm_class = desktop.window_class(window)
            if wm_class != WM_CLASS:
                raise AssertionError(f"window class is {wm_class}, not {WM_CLASS}")
            if screenshot:
                desktop.screenshot(screenshot, desktop.frame_of(window))
            desktop.close_window(window)
            code = program.wait_exit(timeout=15)
            if code != 0:
                raise AssertionError(f"the program ended with exit code {code}")
        except BaseException:
            print(program.output(), file=sys.stderr)
            raise
        finally:
            program.stop()
            desktop.close()


def main(argv):
    if len(argv) not in (1, 2):
        sys.exit(__doc__)
    program_path = shutil.which(argv[0]) or argv[0]
    if not os.access(program_path, os.X_OK):
        sys.exit(f"smoke-test: no program {argv[0]}")
    program_path = os.path.realpath(program_path)
    try:
        smoke(program_path, os.path.abspath(argv[1]) if len(argv) == 2 else None)
    except (AssertionError, RuntimeError, TimeoutError) as e:
        sys.exit(f"smoke-test: {e}")
    print(f"smoke-test: '{MAIN_TITLE}' opened and closed cleanly ({program_path})")


if __name__ == "__main__":
    main(sys.argv[1:])
