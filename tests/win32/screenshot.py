"""Takes a picture of tarnwick.exe's main window under Wine, with its frame, after one
Generate (the password in the field, the box dismissed).

Usage: TARNWICK_INSPECT=inspect.exe screenshot.py tarnwick.exe OUTPUT.png
"""

import os
import sys
import tempfile

import wine


def main(exe, output):
    desktop = wine.WineDesktop()
    try:
        start = tempfile.mkdtemp(dir=desktop.tmp)
        program = wine.WineProgram(desktop, exe, start, desktop.tmp)
        program.main_window()
        program.click("Button1")
        box = program.box()
        desktop.key("Return")
        program.wait_gone(box["hwnd"])
        program.main_window()
        title = wine.layout()["title"]
        wid = int(desktop.run(["xdotool", "search", "--name", f"^{title}$"]).split()[0])
        desktop.picture_of(wid, output)
        program.stop()
    finally:
        desktop.close()
    print(f"wrote {output}")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
