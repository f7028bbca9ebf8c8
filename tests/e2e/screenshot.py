"""Takes a picture of the main window, with its frame, right after start.

Usage: screenshot.py PROGRAM OUTPUT.png
"""

import os
import subprocess
import sys
import tempfile

import e2e


def main(program_path, output):
    desktop = e2e.Desktop()
    try:
        start = tempfile.mkdtemp(dir=desktop.tmp)
        program = e2e.Program(desktop, program_path, start, desktop.tmp)
        window = program.main_window()
        desktop.xdotool("mousemove", 0, 0)  # no hover effects
        frame = desktop.frame_of(window)

        def pixels():
            return subprocess.run(["import", "-window", str(frame), "rgb:-"], env=desktop.env,
                                  capture_output=True, check=True).stdout

        # Done painting once two pictures in a row are the same.
        last = [pixels()]

        def settled():
            now = pixels()
            same = now == last[0]
            last[0] = now
            return same

        e2e.wait_until(settled, "the window to finish painting", interval=0.2)
        desktop.run(["import", "-window", str(frame), "-strip", output])
        program.stop()
    finally:
        desktop.close()
    print(f"wrote {output}")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
