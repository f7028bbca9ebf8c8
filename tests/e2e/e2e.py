"""Harness for driving the real tarnwick binary on a private X server.

Each test class gets its own Xvfb, openbox and D-Bus session (for the accessibility
bus, through which the text of message boxes is read). Each test starts the program in
a fresh start-up folder and drives it with xdotool as a person would: keys, and mouse
clicks on the screen coordinates of the controls. Text is read through the clipboard
(xclip) where the program offers copying, and through the accessibility tree where it
does not (message boxes).

Environment:
  TARNWICK_BIN             the program to test (required)
  TARNWICK_E2E_ARTIFACTS   where screenshots of failed tests go (default: a temp folder)
"""

import ast
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

MAIN_TITLE = "Tarnwick 2017"
TIMEOUT = 15.0  # generous upper bound for any single wait; waits end as soon as they can

TOOLS = ("Xvfb", "openbox", "xdotool", "xclip", "xprop", "xwininfo", "import",
         "dbus-daemon", "gdbus")


def wait_until(predicate, what, timeout=TIMEOUT, interval=0.05):
    """Polls `predicate` until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out after {timeout:.0f}s waiting for {what}")
        time.sleep(interval)


def stop_group(proc, grace=5.0):
    """Ends a process started in a session of its own, with everything it started."""
    if proc.poll() is not None:
        return  # already gone and reaped: its group id may belong to someone else by now
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            break
        try:
            proc.wait(grace)
            break
        except subprocess.TimeoutExpired:
            continue
    # Members of the group that outlive its leader (the D-Bus services it started).
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass


def read_line_from_fd(fd, proc, what, timeout=TIMEOUT):
    """Reads one line that a starting server writes to `fd` (-displayfd, --print-address)."""
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        if proc.poll() is not None:
            raise RuntimeError(f"{what} ended at start with code {proc.returncode}")
        left = deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError(f"{what} did not report in {timeout:.0f}s")
        ready, _, _ = select.select([fd], [], [], min(left, 0.2))
        if ready:
            chunk = os.read(fd, 4096)
            if not chunk:
                raise RuntimeError(f"{what} closed its report pipe")
            data += chunk
    return data.decode().strip()


# --- D-Bus text values as gdbus prints them ------------------------------------------

_GV_TYPE_PREFIX = re.compile(
    r"(?:objectpath|signature|string|boolean|byte|u?int16|u?int32|u?int64|double|@\S+)\s+")
_GV_WORDS = {"true": "True", "false": "False", "nothing": "None"}


def parse_gvariant(text):
    """Turns gdbus's printed result into Python values (tuples, lists, str, int)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c in "'\"":
            j = i + 1
            while text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif c in "<>":
            i += 1  # variant brackets
        elif c.isalpha() or c == "@":
            m = _GV_TYPE_PREFIX.match(text, i)
            if m:
                i = m.end()
                continue
            m = re.compile(r"[a-z]+").match(text, i)
            out.append(_GV_WORDS.get(m.group(0), m.group(0)))
            i = m.end()
        else:
            out.append(c)
            i += 1
    return ast.literal_eval("".join(out))


class Accessibility:
    """Reads a running program's accessibility tree on the AT-SPI bus.

    Only plain method calls and Properties.Get are used: asking Qt 6.4's bridge for a
    full introspection of a text object crashes the program."""

    ROOT = "/org/a11y/atspi/accessible/root"

    def __init__(self, address, env):
        self.address = address
        self.env = env

    def call(self, dest, path, method, *args):
        cmd = ["gdbus", "call", "--address", self.address, "--dest", dest,
               "--object-path", path, "--method", method, *args]
        out = subprocess.run(cmd, env=self.env, capture_output=True, text=True,
                             timeout=TIMEOUT)
        if out.returncode != 0:
            raise RuntimeError(f"{method} on {path}: {out.stderr.strip()}")
        return parse_gvariant(out.stdout.strip())

    def bus_names_of(self, pid):
        names = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                          "org.freedesktop.DBus.ListNames")[0]
        found = []
        for name in names:
            if not name.startswith(":"):
                continue
            try:
                owner = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus.GetConnectionUnixProcessID", name)[0]
            except RuntimeError:
                continue
            if owner == pid:
                found.append(name)
        return found


class Node:
    """One object of a program's accessibility tree."""

    def __init__(self, a11y, dest, path):
        self.a11y, self.dest, self.path = a11y, dest, path

    def _call(self, method, *args):
        return self.a11y.call(self.dest, self.path, method, *args)

    @property
    def name(self):
        return self._call("org.freedesktop.DBus.Properties.Get",
                          "org.a11y.atspi.Accessible", "Name")[0]

    @property
    def role(self):
        return self._call("org.a11y.atspi.Accessible.GetRoleName")[0]

    def children(self):
        return [Node(self.a11y, dest, path)
                for dest, path in self._call("org.a11y.atspi.Accessible.GetChildren")[0]]

    def text(self):
        """The whole text of a text field."""
        return self._call("org.a11y.atspi.Text.GetText", "int32 0", "int32 -1")[0]

    def extents(self):
        """(x, y, width, height) on the screen."""
        return self._call("org.a11y.atspi.Component.GetExtents", "uint32 0")[0]

    def center(self):
        x, y, w, h = self.extents()
        return x + w // 2, y + h // 2

    def find(self, role, name=None):
        """The first descendant, depth first, with this role (and name)."""
        for child in self.children():
            if child.role == role and (name is None or child.name == name):
                return child
            found = child.find(role, name)
            if found:
                return found
        return None

    def texts(self, role="label"):
        """The names of all descendants with this role, in tree order."""
        result = []
        for child in self.children():
            if child.role == role:
                result.append(child.name)
            result.extend(child.texts(role))
        return result


# --- the desktop: X server, window manager, session bus --------------------------------

class Desktop:
    """A private X display with a window manager and a D-Bus session."""

    def __init__(self):
        missing = [t for t in TOOLS if shutil.which(t) is None]
        if missing:
            raise RuntimeError("missing tools: " + ", ".join(missing) +
                               " (install with scripts/deps.sh test e2e)")
        self.procs = []
        self.tmp = tempfile.mkdtemp(prefix="tarnwick-e2e-")
        self.home = os.path.join(self.tmp, "home")
        self.runtime = os.path.join(self.tmp, "runtime")
        os.makedirs(self.home)
        os.makedirs(self.runtime, mode=0o700)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
        }
        try:
            self._start_x()
            self._start_wm()
            self._start_bus()
        except BaseException:
            self.close()
            raise

    def _spawn(self, cmd, log, **kw):
        logfile = open(os.path.join(self.tmp, log), "wb")
        proc = subprocess.Popen(cmd, env=kw.pop("env", self.env), stdin=subprocess.DEVNULL,
                                stdout=logfile, stderr=subprocess.STDOUT,
                                start_new_session=True, **kw)
        logfile.close()
        self.procs.append(proc)
        return proc

    def _start_x(self):
        r, w = os.pipe()
        try:
            self.xvfb = self._spawn(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24",
                                     "-nolisten", "tcp", "-noreset"], "xvfb.log", pass_fds=(w,))
            os.close(w)
            w = None
            number = read_line_from_fd(r, self.xvfb, "Xvfb")
        finally:
            os.close(r)
            if w is not None:
                os.close(w)
        self.env["DISPLAY"] = ":" + number

    def _start_wm(self):
        self._spawn(["openbox", "--sm-disable"], "openbox.log")
        wait_until(lambda: "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                   check=False),
                   "the window manager")

    def _start_bus(self):
        r, w = os.pipe()
        try:
            self.bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                    f"--print-address={w}"], "dbus.log", pass_fds=(w,))
            os.close(w)
            w = None
            self.env["DBUS_SESSION_BUS_ADDRESS"] = read_line_from_fd(r, self.bus, "dbus-daemon")
        finally:
            os.close(r)
            if w is not None:
                os.close(w)
        # The accessibility bus is started on demand by the session bus.
        address = wait_until(lambda: self._a11y_address(), "the accessibility bus")
        self.a11y = Accessibility(address, self.env)

    def _a11y_address(self):
        out = subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus",
                              "--object-path", "/org/a11y/bus",
                              "--method", "org.a11y.Bus.GetAddress"],
                             env=self.env, capture_output=True, text=True, timeout=TIMEOUT)
        return parse_gvariant(out.stdout.strip())[0] if out.returncode == 0 else None

    def close(self):
        for proc in reversed(self.procs):
            stop_group(proc)
        self.procs.clear()
        shutil.rmtree(self.tmp, ignore_errors=True)

    # X helpers

    def run(self, cmd, check=True, **kw):
        out = subprocess.run(cmd, env=self.env, capture_output=True, text=True,
                             timeout=TIMEOUT, **kw)
        if check and out.returncode != 0:
            raise RuntimeError(f"{cmd[0]} failed: {out.stderr.strip()}")
        return out.stdout

    def xdotool(self, *args):
        return self.run(["xdotool", *map(str, args)])

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", *keys)

    def type(self, text):
        self.xdotool("type", "--delay", "20", text)

    def click(self, x, y):
        self.xdotool("mousemove", x, y, "click", "1")

    def active_window(self):
        out = self.run(["xdotool", "getactivewindow"], check=False).strip()
        return int(out) if out.isdigit() else None

    def window_title(self, wid):
        """The window's title, or None once the window is gone."""
        out = subprocess.run(["xdotool", "getwindowname", str(wid)], env=self.env,
                             capture_output=True, text=True, timeout=TIMEOUT)
        return out.stdout.rstrip("\n") if out.returncode == 0 else None

    def visible_windows(self, pid):
        out = self.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid),
                        "--name", ""], check=False)
        return [int(w) for w in out.split()]

    def is_popup(self, wid):
        """True for windows the window manager does not manage (menus, tooltips)."""
        out = self.run(["xwininfo", "-id", str(wid)], check=False)
        return "Override Redirect State: yes" in out

    def frame_of(self, wid):
        """The window manager's frame around a program window."""
        out = self.run(["xwininfo", "-tree", "-id", str(wid)])
        m = re.search(r"Parent window id: (0x[0-9a-f]+)", out)
        return int(m.group(1), 16)

    def screenshot(self, path, window="root"):
        self.run(["import", "-window", str(window), path])

    # clipboard

    def clipboard(self):
        out = subprocess.run(["xclip", "-selection", "clipboard", "-o"], env=self.env,
                             capture_output=True, timeout=TIMEOUT)
        return out.stdout.decode() if out.returncode == 0 else None

    def set_clipboard(self, text):
        """Owns the clipboard with `text` until a program copies something."""
        proc = subprocess.Popen(["xclip", "-selection", "clipboard", "-i", "-quiet"],
                                env=self.env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        self.procs.append(proc)
        proc.stdin.write(text.encode())
        proc.stdin.close()
        wait_until(lambda: self.clipboard() == text, "the clipboard to be set")

    def copy(self, *keys):
        """Presses `keys` (a copy command) and returns what lands on the clipboard."""
        sentinel = f"<nothing copied {time.monotonic_ns()}>"
        self.set_clipboard(sentinel)
        self.key(*keys)
        return wait_until(lambda: (lambda t: t if t is not None and t != sentinel else None)(
            self.clipboard()), "text on the clipboard")


# --- the program --------------------------------------------------------------------

class Program:
    """One run of the program on a Desktop."""

    def __init__(self, desktop, bin_path, cwd, logdir):
        self.desktop = desktop
        env = dict(desktop.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.log = os.path.join(logdir, f"tarnwick-{time.monotonic_ns()}.log")
        with open(self.log, "wb") as logfile:
            self.proc = subprocess.Popen([bin_path], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                         stdout=logfile, stderr=subprocess.STDOUT,
                                         start_new_session=True)
        self._root = None
        self._controls = {}

    @property
    def pid(self):
        return self.proc.pid

    def stop(self):
        stop_group(self.proc, grace=2.0)

    def wait_exit(self, timeout=5.0):
        """The exit code; fails if the program is still running after `timeout`."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not end within {timeout:.0f}s") from None

    def alive(self):
        return self.proc.poll() is None

    def _check_alive(self):
        if not self.alive():
            with open(self.log, errors="replace") as f:
                raise AssertionError(
                    f"the program ended with code {self.proc.returncode}; log:\n{f.read()}")

    # windows

    def windows(self, title):
        self._check_alive()
        d = self.desktop
        return [w for w in d.visible_windows(self.pid)
                if d.window_title(w) == title and not d.is_popup(w)]

    def wait_window(self, title, active=True):
        """The one visible window with this exact title, once it exists (and has the focus)."""
        def found():
            wins = self.windows(title)
            if len(wins) != 1:
                return None
            if active and self.desktop.active_window() != wins[0]:
                return None
            return wins[0]
        return wait_until(found, f"the window {title!r}")

    def wait_gone(self, wid):
        wait_until(lambda: wid not in self.desktop.visible_windows(self.pid),
                   f"window {wid} to close")

    def main_window(self):
        return self.wait_window(MAIN_TITLE)

    def menu(self, letter):
        """Chooses an item of the File menu by keyboard: Alt+F, then its letter."""
        self.main_window()
        d = self.desktop
        before = set(d.visible_windows(self.pid))
        d.key("alt+f")
        popup = wait_until(lambda: [w for w in d.visible_windows(self.pid)
                                    if w not in before and d.is_popup(w)], "the menu to open")
        d.key(letter)
        if self.alive():
            wait_until(lambda: not set(popup) & set(self.desktop.visible_windows(self.pid)),
                       "the menu to close")

    # accessibility

    def root(self):
        """The program's accessibility tree (the application object)."""
        if self._root is None:
            def lookup():
                self._check_alive()
                for name in self.desktop.a11y.bus_names_of(self.pid):
                    node = Node(self.desktop.a11y, name, Accessibility.ROOT)
                    try:
                        if node.role == "application":
                            return node
                    except RuntimeError:
                        pass
                return None
            self._root = wait_until(lookup, "the program on the accessibility bus", interval=0.2)
        return self._root

    def top_level(self, role, name):
        def found():
            try:
                for node in self.root().children():
                    if node.role == role and node.name == name:
                        return node
            except RuntimeError:  # a window went away while we looked
                pass
            return None
        return wait_until(found, f"a {role} {name!r} in the accessibility tree")

    def control(self, kind):
        """Edit1, SpinEdit1 (its text box) or Button1 of the main window."""
        if kind not in self._controls:
            central = self.top_level("frame", MAIN_TITLE).find("filler")
            for child in central.children():
                role = child.role
                if role == "push button" and child.name == "Generate new PW":
                    self._controls["Button1"] = child
                elif role == "text":
                    self._controls["Edit1"] = child
                elif role == "filler" and child.find("push button", "Up"):
                    self._controls["SpinEdit1"] = child.find("spin box")
        return self._controls[kind]

    def click(self, node):
        self.desktop.click(*node.center())

    # the message and error boxes

    def box_text(self, title):
        """The text of the open message box with this caption."""
        box = self.top_level("alert message", title)
        return wait_until(lambda: [t for t in box.texts() if t], "the box's text")[0]


class DesktopTestCase(unittest.TestCase):
    """Starts one Desktop per class and the program in a fresh start-up folder per test."""

    bin_path = os.environ.get("TARNWICK_BIN", "")

    @classmethod
    def setUpClass(cls):
        if not os.access(cls.bin_path, os.X_OK):
            raise RuntimeError(f"TARNWICK_BIN is not a program: {cls.bin_path!r}")
        cls.artifacts = os.environ.get("TARNWICK_E2E_ARTIFACTS") or tempfile.gettempdir()
        os.makedirs(cls.artifacts, exist_ok=True)
        cls.desktop = Desktop()
        cls.addClassCleanup(cls.desktop.close)

    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="test-", dir=self.desktop.tmp)
        self.startdir = os.path.join(self.workdir, "start")
        os.mkdir(self.startdir)
        self.programs = []
        self._problems_at_start = self._problems()

    def _problems(self):
        """Failures and errors recorded so far in this run (unittest files them at once)."""
        result = getattr(getattr(self, "_outcome", None), "result", None)
        return len(getattr(result, "failures", [])) + len(getattr(result, "errors", []))

    def tearDown(self):
        if self._problems() > self._problems_at_start:
            path = os.path.join(self.artifacts, self.id() + ".png")
            try:
                self.desktop.screenshot(path)
                print(f"\nscreenshot: {path}")
            except Exception as e:  # the failure itself matters more
                print(f"\nno screenshot: {e}")
            for program in self.programs:
                with open(program.log, errors="replace") as f:
                    log = f.read().strip()
                if log:
                    print(f"program output:\n{log}")
        for program in self.programs:
            program.stop()

    def launch(self, cwd=None):
        """Starts the program and waits for its main window to have the focus."""
        program = Program(self.desktop, self.bin_path, cwd or self.startdir, self.workdir)
        self.programs.append(program)
        program.main_window()
        return program

    # actions shared by the tests

    def generate(self, program, caption="tarnwick"):
        """Presses "Generate new PW" and dismisses the box; returns the password shown."""
        program.click(program.control("Button1"))
        box = program.wait_window(caption)
        text = program.box_text(caption)
        self.assertTrue(text.startswith("PW generated: "), text)
        self.desktop.key("Return")
        program.wait_gone(box)
        return text[len("PW generated: "):]

    def copy_field(self, program, kind):
        """Clicks into a field of the main window, selects all and copies it."""
        program.main_window()
        program.click(program.control(kind))
        self.desktop.key("ctrl+a")
        return self.desktop.copy("ctrl+c")


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def read_saved(path, timeout=10.0):
    """The bytes of a file the program writes as one CR LF line.

    The dialog is gone before the program has written the file, so wait (within the
    timeout) until the file holds a whole line; then return what it holds.
    """
    deadline = time.monotonic() + timeout
    while True:
        try:
            with open(path, "rb") as f:
                data = f.read()
        except FileNotFoundError:
            data = None
        if (data is not None and data.endswith(b"\r\n")) or time.monotonic() > deadline:
            if data is None:
                raise FileNotFoundError(path)
            return data
        time.sleep(0.05)
