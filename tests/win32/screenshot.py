"""Takes a picture of tarnwick.exe's main window under Wine, with its frame, after one
Generate (the password in the field, the box dismissed).

Usage: TARNWICK_INSPECT=inspect.exe screenshot.py tarnwick.exe OUTPUT.png
"""

import os
import subprocess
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
        desktop.xdotool("mousemove", 0, 0)  # no hover effects
        wid = int(desktop.run(["xdotool", "search", "--name", f"^{wine.MAIN_TITLE}$"]).split()[0])
        frame = desktop.frame_of(wid)

        def pixels():
            return subprocess.run(["import", "-window", str(frame), "rgb:-"], env=desktop.env,
                                  capture_output=True, check=True).stdout

        last = [pixels()]

        def settled():  # done painting once two pictures in a row are the same
            now = pixels()
            same = now == last[0]
            last[0] = now
            return same

        wine.wait_until(settled, "the window to finish painting", interval=0.2)
        desktop.run(["import", "-window", str(frame), "-strip", output])
        program.stop()
    finally:
        desktop.close()
    print(f"wrote {output}")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
