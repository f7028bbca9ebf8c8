"""Driving a program on a Display as a person would: keys, mouse, clipboard and windows
(Desktop), and one run of the program with its windows and exit code (Program).

Keys and the mouse go through xdotool, the clipboard through xclip, window facts through
xprop and xwininfo. Nothing here knows which program is driven.
"""

import os
import re
import shutil
import subprocess
import time

from .display import stop_group, wait_until

TOOLS = ("xdotool", "xclip", "xprop", "xwininfo", "import")
TIMEOUT = 15.0  # upper bound for any single wait; waits end as soon as they can


class Desktop:
    """Input, windows and the clipboard of one Display."""

    def __init__(self, display):
        missing = [t for t in TOOLS if shutil.which(t) is None]
        if missing:
            raise RuntimeError("missing tools: " + ", ".join(missing) +
                               " (install with scripts/deps.sh e2e)")
        self.display = display
        self._owners = []  # xclip processes that hold a clipboard we set

    @property
    def env(self):
        return self.display.env

    def run(self, cmd, check=True):
        return self.display.run(cmd, check=check, timeout=TIMEOUT)

    def close(self):
        for proc in self._owners:
            stop_group(proc)
        self._owners.clear()

    # keys and mouse

    def xdotool(self, *args):
        return self.run(["xdotool", *map(str, args)])

    def key(self, *keys):
        """Presses keys or combinations in turn, e.g. key("ctrl+a", "Return")."""
        self.xdotool("key", "--clearmodifiers", *keys)

    def type(self, text):
        self.xdotool("type", "--delay", "20", text)

    def click(self, x, y):
        self.xdotool("mousemove", x, y, "click", "1")

    def right_click(self, x, y):
        self.xdotool("mousemove", x, y, "click", "3")

    def move(self, x, y):
        self.xdotool("mousemove", x, y)

    # windows

    def active_window(self):
        out = self.run(["xdotool", "getactivewindow"], check=False).strip()
        return int(out) if out.isdigit() else None

    def window_title(self, wid):
        """The window's title, or None once the window is gone."""
        out = subprocess.run(["xdotool", "getwindowname", str(wid)], env=self.env,
                             capture_output=True, text=True, timeout=TIMEOUT)
        return out.stdout.rstrip("\n") if out.returncode == 0 else None

    def visible_windows(self, pid=None):
        """Ids of the visible windows, of one process (by _NET_WM_PID) or of all."""
        cmd = ["xdotool", "search", "--all", "--onlyvisible"]
        if pid is not None:
            cmd += ["--pid", str(pid)]
        out = self.run(cmd + ["--name", ""], check=False)
        return [int(w) for w in out.split()]

    def is_popup(self, wid):
        """True for windows the window manager does not manage (menus, tooltips)."""
        return "Override Redirect State: yes" in self.run(["xwininfo", "-id", str(wid)],
                                                          check=False)

    def frame_of(self, wid):
        """The window manager's frame around a program window."""
        out = self.run(["xwininfo", "-tree", "-id", str(wid)])
        return int(re.search(r"Parent window id: (0x[0-9a-f]+)", out).group(1), 16)

    def window_class(self, wid):
        """WM_CLASS as (instance, class)."""
        out = self.run(["xprop", "-id", str(wid), "WM_CLASS"])
        return tuple(re.findall(r'"([^"]*)"', out))

    def close_window(self, wid):
        """Closes a window as its title bar's close button does: openbox's Alt+F4."""
        self.xdotool("windowactivate", "--sync", wid)
        self.key("alt+F4")

    def screenshot(self, path, window="root"):
        self.display.screenshot(path, window)

    def picture_of(self, wid, path):
        """A picture of a window with its frame, with the mouse out of the way, once the
        window has finished painting (two pictures in a row are the same)."""
        self.move(0, 0)  # no hover effects
        frame = self.frame_of(wid)

        def pixels():
            return self.display.run(["import", "-window", str(frame), "rgb:-"], text=False)

        last = [pixels()]

        def settled():
            now = pixels()
            same = now == last[0]
            last[0] = now
            return same

        wait_until(settled, "the window to finish painting", TIMEOUT, interval=0.2)
        self.run(["import", "-window", str(frame), "-strip", path])

    # clipboard

    def clipboard(self):
        """The clipboard's text, or None when nobody offers one."""
        out = subprocess.run(["xclip", "-selection", "clipboard", "-o"], env=self.env,
                             capture_output=True, timeout=TIMEOUT)
        return out.stdout.decode() if out.returncode == 0 else None

    def set_clipboard(self, text):
        """Owns the clipboard with `text` until a program copies something."""
        proc = subprocess.Popen(["xclip", "-selection", "clipboard", "-i", "-quiet"],
                                env=self.env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        self._owners.append(proc)
        proc.stdin.write(text.encode())
        proc.stdin.close()
        wait_until(lambda: self.clipboard() == text, "the clipboard to be set", TIMEOUT)

    def clipboard_targets(self):
        """The formats (X targets) the clipboard's owner offers."""
        out = subprocess.run(["xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"],
                             env=self.env, capture_output=True, timeout=TIMEOUT)
        return out.stdout.decode().split() if out.returncode == 0 else []

    def clipboard_as(self, target):
        """The clipboard's content in one format, as bytes, or None when it is not offered."""
        out = subprocess.run(["xclip", "-selection", "clipboard", "-t", target, "-o"],
                             env=self.env, capture_output=True, timeout=TIMEOUT)
        return out.stdout if out.returncode == 0 else None

    def copy(self, *keys):
        """Presses `keys` (a copy command) and returns what lands on the clipboard."""
        return self.copy_by(lambda: self.key(*keys))

    def copy_by(self, action):
        """Runs `action` (a copy command) and returns what lands on the clipboard."""
        sentinel = f"<nothing copied {time.monotonic_ns()}>"
        self.set_clipboard(sentinel)
        action()

        def copied():
            text = self.clipboard()
            return text if text is not None and text != sentinel else None
        return wait_until(copied, "text on the clipboard", TIMEOUT)


class Program:
    """One run of a program on a Desktop; `command` is the program and its arguments
    (for example a Windows program behind wine)."""

    def __init__(self, desktop, command, cwd, log_dir, env=None):
        self.desktop = desktop
        if isinstance(command, str):
            command = [command]
        name = os.path.basename(command[0])
        self.log = os.path.join(log_dir, f"{name}-{time.monotonic_ns()}.log")
        with open(self.log, "wb") as log:
            self.proc = subprocess.Popen(command, cwd=cwd, env=dict(desktop.env, **(env or {})),
                                         stdin=subprocess.DEVNULL, stdout=log,
                                         stderr=subprocess.STDOUT, start_new_session=True)

    @property
    def pid(self):
        return self.proc.pid

    def output(self):
        """What the program wrote to its standard output and error so far."""
        with open(self.log, errors="replace") as f:
            return f.read()

    def alive(self):
        return self.proc.poll() is None

    def stop(self):
        stop_group(self.proc, grace=2.0)

    def wait_exit(self, timeout=5.0):
        """The exit code; fails if the program is still running after `timeout`."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not end within {timeout:.0f}s") from None

    def check_alive(self):
        if not self.alive():
            raise AssertionError(f"the program ended with code {self.proc.returncode}; "
                                 f"output:\n{self.output()}")

    # windows

    def windows(self, title):
        """The visible, managed windows of the program with exactly this title."""
        self.check_alive()
        d = self.desktop
        return [w for w in d.visible_windows(self.pid)
                if d.window_title(w) == title and not d.is_popup(w)]

    def wait_window(self, title, active=True, timeout=TIMEOUT):
        """The one visible window with this title, once it exists (and has the focus)."""
        def found():
            wins = self.windows(title)
            if len(wins) != 1:
                return None
            if active and self.desktop.active_window() != wins[0]:
                return None
            return wins[0]
        return wait_until(found, f"the window {title!r}", timeout)

    def wait_gone(self, wid):
        wait_until(lambda: wid not in self.desktop.visible_windows(self.pid),
                   f"window {wid} to close", TIMEOUT)

    def menu(self, *keys):
        """Opens a menu with the first key (e.g. "alt+f"), waits for it, presses the rest,
        and waits for the menu to close unless the program ended."""
        d = self.desktop
        before = set(d.visible_windows(self.pid))
        d.key(keys[0])
        popup = wait_until(lambda: [w for w in d.visible_windows(self.pid)
                                    if w not in before and d.is_popup(w)],
                           "the menu to open", TIMEOUT)
        d.key(*keys[1:])
        if self.alive():
            wait_until(lambda: not set(popup) & set(d.visible_windows(self.pid)),
                       "the menu to close", TIMEOUT)
