#!/usr/bin/env python3
"""Load held: drives a real program by keyboard, as a user who keeps it open all day does,
and reads its resident memory (and, for the Linux program, its open descriptors) at fixed
points.

Usage: soak.py [--wine] [--title T --box-title B --no-tab]
               PROGRAM OUT_JSON GENERATES EVERY SAVES SAVE_EVERY

On a private desktop (tests/harness; for --wine also a Wine prefix of tests/win32/wine.py
with a server of its own) the program starts in a fresh temporary folder. Tab moves the
focus to "Generate new PW"; then GENERATES times: Space, wait for the box to be active,
Enter, wait for the main window to be active.

Under Wine 8 a box now and then comes up blank and without the window manager's focus
(bench/boxstall_win32.cpp shows it with a bare window: --title "Box stall" --box-title
boxstall --no-tab). Such a box is brought forward as a user would, by a click on its
title, and counted; the count is part of the results. Then SAVES times: File > Save Password by
keyboard, the name typed over the dialog's file name, Enter; the names alternate between
two files in the start-up folder, where the dialog opens. A point is read before the first
command and after every EVERY Generates and every SAVE_EVERY Saves, once the main window
is active again. OUT_JSON receives the points; bench/report.py turns them into the table."""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.join(os.path.dirname(HERE), "tests")
sys.path[:0] = [TESTS, os.path.join(TESTS, "win32")]
from harness.display import Display, wait_until  # noqa: E402
from harness.program import Desktop, Program  # noqa: E402

MAIN_TITLE = "Tarnwick 2017"  # the titles of the program's windows, unless given
BOX_TITLE = "tarnwick"
TIMEOUT = 20.0
STALL = 5.0  # a box that is not active by then is taken for one that came up blank
NAMES = ("soak-a.txt", "soak-b.txt")


class Soak:
    def __init__(self, desktop, program, wine):
        self.desktop = desktop
        self.program = program
        self.wine = wine
        self.pid = None
        self.points = []
        self.boxes_clicked = 0

    def active_title(self):
        out = subprocess.run(["xdotool", "getactivewindow", "getwindowname"],
                             env=self.desktop.env, capture_output=True, text=True,
                             timeout=TIMEOUT)
        return out.stdout.rstrip("\n") if out.returncode == 0 else None

    def wait_active(self, accept, what, timeout=TIMEOUT, refuse=None):
        def done():
            self.program.check_alive()
            title = self.active_title()
            if refuse and title == refuse:
                raise RuntimeError(f"a window {title!r} came up: {self.program.output()}")
            return accept(title)
        wait_until(done, what, timeout, interval=0.01)

    def main_active(self, timeout=TIMEOUT, refuse=None):
        self.wait_active(lambda t: t == MAIN_TITLE, "the main window to be active", timeout,
                         refuse)

    def generate(self):
        self.desktop.key("space")
        self.box_active()
        self.desktop.key("Return")
        self.main_active()

    def box_active(self):
        def active(timeout):
            self.wait_active(lambda t: t == BOX_TITLE, "the box to be active", timeout)
        if not self.wine:
            active(TIMEOUT)
            return
        try:
            active(STALL)
        except TimeoutError:
            d = self.desktop
            boxes = [w for w in d.visible_windows()
                     if d.window_title(w) == BOX_TITLE and not d.is_popup(w)]
            if len(boxes) != 1:
                raise
            self.boxes_clicked += 1
            print(f"a box came up inactive; clicked on its title ({self.boxes_clicked})",
                  flush=True)
            x, y, width = self.client_geometry(boxes[0])
            top = int(d.run(["xprop", "-id", str(boxes[0]), "-notype", "_NET_FRAME_EXTENTS"])
                      .split("=")[1].split(",")[2])
            d.click(x + width // 2, y - top // 2)
            active(TIMEOUT)

    def client_geometry(self, wid):
        """The window's client area: left, top and width."""
        out = self.desktop.run(["xdotool", "getwindowgeometry", "--shell", str(wid)])
        g = dict(line.split("=", 1) for line in out.split())
        return int(g["X"]), int(g["Y"]), int(g["WIDTH"])

    def save(self, name):
        d = self.desktop
        before = set(d.visible_windows())
        d.key("alt+f")
        wait_until(lambda: [w for w in d.visible_windows() if w not in before and d.is_popup(w)],
                   "the File menu to open", TIMEOUT)
        d.key("s")
        self.wait_active(lambda t: t not in (None, MAIN_TITLE), "the save dialog to be active")
        d.key("ctrl+a")
        d.xdotool("type", "--delay", "10", name)
        d.key("Return")
        self.main_active(refuse=BOX_TITLE)  # an error box

    def process(self):
        """The process that runs the program: under Wine the one of its session whose
        command line names the exe (Wine's loader may start it under another id)."""
        if self.pid is None:
            self.pid = self.program.pid
            if self.wine:
                exe = os.path.basename(self.program.proc.args[-1]).lower()
                for entry in os.listdir("/proc"):
                    try:
                        with open(f"/proc/{entry}/stat") as f:
                            session = int(f.read().rsplit(")", 1)[1].split()[3])
                        with open(f"/proc/{entry}/cmdline", "rb") as f:
                            cmdline = f.read().decode(errors="replace").lower()
                    except (OSError, ValueError, IndexError):
                        continue
                    if session == self.program.pid and exe in cmdline:
                        self.pid = int(entry)
                        break
        return self.pid

    def point(self, phase, count):
        time.sleep(0.2)  # deferred deletions and repaints are done
        pid = self.process()
        with open(f"/proc/{pid}/status") as f:
            rss = next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))
        fds = None if self.wine else len(os.listdir(f"/proc/{pid}/fd"))
        self.points.append({"phase": phase, "count": count, "rss_kib": rss, "fds": fds})
        print(f"{phase:8} {count:5}  VmRSS {rss} KiB" + (f"  fds {fds}" if fds is not None else ""),
              flush=True)


def run(desktop, command, startdir, logdir, args, env=None):
    program = Program(desktop, command, startdir, logdir, env)
    soak = Soak(desktop, program, args.wine)
    try:
        soak.main_active(timeout=120)  # a new Wine server also starts its desktop process
        if not args.no_tab:
            desktop.key("Tab")  # from the password field to the button
        soak.point("generate", 0)
        for i in range(1, args.generates + 1):
            soak.generate()
            if i % args.every == 0:
                soak.point("generate", i)
        soak.point("save", 0)
        for i in range(1, args.saves + 1):
            soak.save(NAMES[i % 2])
            if i % args.save_every == 0:
                soak.point("save", i)
        missing = [n for n in NAMES[:args.saves]
                   if not os.path.isfile(os.path.join(startdir, n))]
        if missing:
            raise RuntimeError(f"the saves wrote no {', '.join(missing)}")
    except BaseException:
        shot = os.path.join(logdir, "soak-failed.png")
        desktop.screenshot(shot)
        print(f"soak: failed; screenshot {shot}; program output:\n{program.output()}",
              file=sys.stderr)
        raise
    finally:
        program.stop()
    return soak.points, soak.boxes_clicked


def main():
    global MAIN_TITLE, BOX_TITLE
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("--title", default=MAIN_TITLE)
    parser.add_argument("--box-title", default=BOX_TITLE)
    parser.add_argument("--no-tab", action="store_true", help="the window takes Space itself")
    parser.add_argument("program")
    parser.add_argument("out")
    for name in ("generates", "every", "saves", "save_every"):
        parser.add_argument(name, type=int)
    args = parser.parse_args()
    MAIN_TITLE, BOX_TITLE = args.title, args.box_title
    args.program = os.path.abspath(args.program)
    logdir = os.path.dirname(os.path.abspath(args.out))
    tmp = tempfile.mkdtemp(prefix="tarnwick-soak-")
    try:
        with Display(log_dir=os.path.join(logdir, "soak-display")) as display:
            desktop = Desktop(display)
            if args.wine:
                import wine
                desktop.env.update(wine.BASE_ENV, WINEPREFIX=wine.prefix())
                subprocess.run([wine.WINESERVER, "-p"], env=desktop.env, check=True,
                               timeout=60)
                try:
                    points, clicked = run(desktop, [wine.WINE, args.program], tmp, logdir, args)
                finally:
                    subprocess.run([wine.WINESERVER, "-k"], env=desktop.env,
                                   capture_output=True)
            else:
                points, clicked = run(desktop, [args.program], tmp, logdir, args,
                                      {"QT_QPA_PLATFORM": "xcb"})
            desktop.close()
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    with open(args.out, "w") as f:
        json.dump({"program": "wine" if args.wine else "linux", "points": points,
                   "boxes_clicked": clicked}, f, indent=1)


if __name__ == "__main__":
    main()
