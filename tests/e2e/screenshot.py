"""Takes a picture of the main window, with its frame, right after start.

Usage: screenshot.py PROGRAM OUTPUT.png   (with tests/ on PYTHONPATH)
"""

import os
import sys
import tempfile

from harness.display import Display, wait_until
from harness.program import Desktop
from harness.tarnwick import Tarnwick


def main(program_path, output):
    with Display() as display:
        desktop = Desktop(display)
        start = tempfile.mkdtemp(dir=display.tmp)
        program = Tarnwick(desktop, program_path, start, display.tmp)
        try:
            window = program.main_window()
            desktop.move(0, 0)  # no hover effects
            frame = desktop.frame_of(window)

            def pixels():
                return display.run(["import", "-window", str(frame), "rgb:-"], text=False)

            # Done painting once two pictures in a row are the same.
            last = [pixels()]

            def settled():
                now = pixels()
                same = now == last[0]
                last[0] = now
                return same

            wait_until(settled, "the window to finish painting", interval=0.2)
            display.run(["import", "-window", str(frame), "-strip", output])
        finally:
            program.stop()
            desktop.close()
    print(f"wrote {output}")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
