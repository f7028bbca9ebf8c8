#!/usr/bin/env python3
"""The Windows program against the bare Win32 window, both under Wine on a private desktop.

Usage: wine_window.py GUIPROBE TARNWICK_EXE BARE_EXE OUT_DIR ROUNDS CLICKS IDLE_MS WARMUP

Starts a display (tests/harness) and a Wine prefix with a server of its own (tests/win32),
then runs guiprobe on each program in turn, the order swapped every round, and appends its
lines to OUT_DIR/gui-wine-tarnwick.txt and OUT_DIR/gui-wine-bare.txt. With WARMUP 1, one
round runs first and is thrown away (the first program on a new server also starts Wine's
desktop process)."""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.join(os.path.dirname(HERE), "tests")
sys.path[:0] = [TESTS, os.path.join(TESTS, "win32")]
from harness.display import Display  # noqa: E402
import wine  # noqa: E402


def main():
    guiprobe, exe, bare, out, rounds, clicks, idle_ms, warmup = sys.argv[1:]
    programs = {
        # name: the main window's title, the message box's title, the program
        "tarnwick": ("Tarnwick 2017", wine.CAPTION, exe),
        "bare": ("Bare window", "Barewindow", bare),
    }
    work = os.path.join(out, "work")
    os.makedirs(work, exist_ok=True)
    with Display() as display:
        env = display.child_env(**wine.BASE_ENV, WINEPREFIX=wine.prefix())
        subprocess.run([wine.WINESERVER, "-p"], env=env, check=True, timeout=60)
        try:
            def probe(name):
                title, box, program = programs[name]
                with open(os.path.join(out, f"gui-wine-{name}.txt"), "a") as f:
                    subprocess.run([guiprobe, "--clicks", clicks, "--idle-ms", idle_ms,
                                    "--title", title, "--box-title", box, "--",
                                    wine.WINE, program],
                                   env=env, cwd=work, stdout=f, check=True, timeout=300)

            if warmup == "1":
                probe("tarnwick")
                probe("bare")
                for name in programs:
                    os.remove(os.path.join(out, f"gui-wine-{name}.txt"))
            for round in range(int(rounds)):
                for name in (("tarnwick", "bare") if round % 2 == 0 else ("bare", "tarnwick")):
                    probe(name)
        finally:
            subprocess.run([wine.WINESERVER, "-k"], env=env, capture_output=True)


if __name__ == "__main__":
    main()
