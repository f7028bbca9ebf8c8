"""Takes a picture of the main window, with its frame, right after start.

Usage: screenshot.py PROGRAM OUTPUT.png   (with tests/ on PYTHONPATH)
"""

import os
import sys
import tempfile

from harness.display import Display
from harness.program import Desktop
from harness.tarnwick import Tarnwick


def main(program_path, output):
    with Display() as display:
        desktop = Desktop(display)
        start = tempfile.mkdtemp(dir=display.tmp)
        program = Tarnwick(desktop, program_path, start, display.tmp)
        try:
            desktop.picture_of(program.main_window(), output)
        finally:
            program.stop()
            desktop.close()
    print(f"wrote {output}")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]))
