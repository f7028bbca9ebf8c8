"""A private desktop for driving real programs: Xvfb, openbox and a session bus.

    with Display() as display:
        subprocess.run(["some-program"], env=display.env)
        display.screenshot("shot.png")

The display number comes from Xvfb itself (-displayfd), so runs side by side never
collide. Start-up waits for each part to answer, not only to report: Xvfb until it
accepts a client, openbox until it has taken over the root window, the bus until it
gives its address. A start that fails is cleaned up and tried again; the error names
every step that was tried and ends with the servers' logs.

From a shell, to run one command on a private display (the exit code is the command's):

    PYTHONPATH=tests python3 -m harness.display [--logs DIR] -- COMMAND [ARG...]
"""

import argparse
import ctypes
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TOOLS = ("Xvfb", "xdpyinfo", "xprop", "openbox", "dbus-daemon")
SCREEN = "1280x1024x24"
ATTEMPTS = 3
# Generous: on a machine's first run openbox builds the font cache before it is ready.
START_TIMEOUT = 60.0


class DisplayError(RuntimeError):
    pass


def wait_until(predicate, what, timeout=15.0, interval=0.05):
    """Polls `predicate` until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out after {timeout:.0f}s waiting for {what}")
        time.sleep(interval)


_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    """Runs in a helper before exec: it ends when the harness does, even when killed."""
    os.setsid()
    try:
        ctypes.CDLL(None, use_errno=True).prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)
    except (OSError, AttributeError):
        pass


def spawn(cmd, env, log_path, **kw):
    """Starts a helper in a session of its own, output to `log_path`."""
    with open(log_path, "ab") as log:
        return subprocess.Popen(cmd, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                stderr=subprocess.STDOUT, preexec_fn=_die_with_parent, **kw)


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


def _read_line(fd, proc, what, timeout):
    """Reads the one line a starting server writes to `fd` (-displayfd, --print-address)."""
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        if proc.poll() is not None:
            raise DisplayError(f"{what} ended at start with code {proc.returncode}")
        left = deadline - time.monotonic()
        if left <= 0:
            raise DisplayError(f"{what} did not report within {timeout:.0f}s")
        ready, _, _ = select.select([fd], [], [], min(left, 0.2))
        if ready:
            chunk = os.read(fd, 4096)
            if not chunk:
                raise DisplayError(f"{what} closed its report pipe")
            data += chunk
    return data.decode().strip()


def _spawn_reporting(cmd, env, log_path, what, timeout):
    """Starts a server that writes one line to the descriptor named by `{fd}` in `cmd`."""
    r, w = os.pipe()
    try:
        proc = spawn([a.replace("{fd}", str(w)) for a in cmd], env, log_path, pass_fds=(w,))
        os.close(w)
        w = None
        try:
            return proc, _read_line(r, proc, what, timeout)
        except BaseException:
            stop_group(proc)
            raise
    finally:
        os.close(r)
        if w is not None:
            os.close(w)


class Display:
    """A private X display with a window manager and a D-Bus session bus.

    `env` is the environment for programs run on it: the display, the bus, and a home,
    runtime and configuration folder of its own under `tmp`, which is removed on close.
    """

    def __init__(self, screen=SCREEN, log_dir=None):
        self.screen = screen
        self.tmp = tempfile.mkdtemp(prefix="tarnwick-display-")
        self.log_dir = log_dir or self.tmp
        os.makedirs(self.log_dir, exist_ok=True)
        home = os.path.join(self.tmp, "home")
        runtime = os.path.join(self.tmp, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
        }
        self._procs = []
        self.started = False

    # --- start and stop ---------------------------------------------------------------

    def start(self):
        """Starts the three parts, trying up to ATTEMPTS times; on failure nothing of the
        display is left (but the logs, when `log_dir` was given)."""
        try:
            return self._start()
        except BaseException:
            self.close()
            raise

    def _start(self):
        missing = [t for t in TOOLS if shutil.which(t) is None]
        if missing:
            raise DisplayError("missing tools: " + ", ".join(missing) +
                               " (install with scripts/deps.sh e2e)")
        tried = []
        for attempt in range(1, ATTEMPTS + 1):
            steps = []
            try:
                self._start_x(steps)
                self._start_wm(steps)
                self._start_bus(steps)
                self.started = True
                return self
            except (DisplayError, TimeoutError, OSError, subprocess.SubprocessError) as e:
                steps.append(f"failed: {e}")
                tried.append(f"attempt {attempt}: " + "; ".join(steps))
                self._stop_procs()
                for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
                    self.env.pop(name, None)
                time.sleep(0.5 * attempt)
        raise DisplayError("could not start a private desktop:\n  " + "\n  ".join(tried) +
                           "\n" + self._logs())

    def close(self):
        self._stop_procs()
        self.started = False
        shutil.rmtree(self.tmp, ignore_errors=True)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()

    def _stop_procs(self):
        for proc in reversed(self._procs):
            stop_group(proc)
        self._procs.clear()

    def _log(self, name):
        return os.path.join(self.log_dir, name)

    def _logs(self):
        out = []
        for name in ("xvfb.log", "openbox.log", "dbus.log"):
            try:
                with open(self._log(name), errors="replace") as f:
                    text = f.read().strip()
            except OSError:
                continue
            if text:
                out.append(f"--- {name} (last lines)\n" + "\n".join(text.splitlines()[-15:]))
        return "\n".join(out)

    def _start_x(self, steps):
        # -noreset: the server must not reset when its last client leaves, which it would
        # do between the readiness probe below and the window manager's connection.
        cmd = ["Xvfb", "-displayfd", "{fd}", "-screen", "0", self.screen,
               "-nolisten", "tcp", "-noreset"]
        steps.append("Xvfb -displayfd")
        proc, number = _spawn_reporting(cmd, self.env, self._log("xvfb.log"), "Xvfb",
                                        START_TIMEOUT)
        self._procs.append(proc)
        self.env["DISPLAY"] = ":" + number
        steps.append(f"display :{number}")

        def accepts():
            if proc.poll() is not None:
                raise DisplayError(f"Xvfb ended with code {proc.returncode}")
            return self.run(["xdpyinfo"], check=False, timeout=10, returncode=True) == 0
        steps.append("xdpyinfo until the server accepts a client")
        wait_until(accepts, f"display :{number} to accept clients", START_TIMEOUT, 0.1)

    def _start_wm(self, steps):
        steps.append("openbox")
        proc = spawn(["openbox", "--sm-disable"], self.env, self._log("openbox.log"))
        self._procs.append(proc)

        def managing():
            if proc.poll() is not None:
                raise DisplayError(f"openbox ended with code {proc.returncode}")
            return "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                           check=False, timeout=10)
        steps.append("xprop until openbox has taken the root window")
        wait_until(managing, "the window manager", START_TIMEOUT, 0.1)

    def _start_bus(self, steps):
        steps.append("dbus-daemon --session")
        cmd = ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address={fd}"]
        proc, address = _spawn_reporting(cmd, self.env, self._log("dbus.log"), "dbus-daemon",
                                         START_TIMEOUT)
        self._procs.append(proc)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    # --- using it ---------------------------------------------------------------------

    def child_env(self, **extra):
        """The caller's environment with this display's settings on top."""
        env = dict(os.environ)
        # LANGUAGE would translate the tools' messages in spite of LC_ALL.
        for name in ("WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS",
                     "LANGUAGE"):
            env.pop(name, None)
        env.update(self.env, **extra)
        return env

    def run(self, cmd, check=True, timeout=15.0, returncode=False, text=True, **kw):
        """Runs a short command on the display; its output, or its exit code."""
        out = subprocess.run(cmd, env=kw.pop("env", self.env), capture_output=True, text=text,
                             timeout=timeout, **kw)
        if check and out.returncode != 0:
            raise RuntimeError(f"{cmd[0]} failed: {str(out.stderr).strip()}")
        return out.returncode if returncode else out.stdout

    def screenshot(self, path, window="root"):
        """A PNG of the whole screen, or of one window (an X window id)."""
        self.run(["import", "-window", str(window), path])


# --- Wayland compositors on top of a Display ------------------------------------------
#
# The Display still gives the session bus (accessibility), the home folder and, for
# mutter, the X server it runs nested in. Programs run with DISPLAY unset and `env`'s
# WAYLAND_DISPLAY, a socket path, so they reach the compositor whoever runs it.

WAYLAND_SCREEN = (1280, 1000)


def _unprivileged():
    """setpriv's arguments that run a command as "nobody" when we are root (sway refuses
    to run as root), or nothing."""
    if os.geteuid() != 0:
        return []
    return ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


class Compositor:
    """A Wayland compositor; `env` is what a program needs on top of the Display's."""

    TOOLS = ()

    def __init__(self, display):
        missing = [t for t in self.TOOLS if shutil.which(t) is None]
        if missing:
            raise DisplayError("missing tools: " + ", ".join(missing) +
                               " (install with scripts/deps.sh wayland)")
        self.display = display
        self.folder = tempfile.mkdtemp(prefix=f"tarnwick-{self.NAME}-")
        os.chmod(self.folder, 0o755)
        self.runtime = os.path.join(self.folder, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.log = os.path.join(display.log_dir, f"{self.NAME}.log")
        self.proc = None
        self.wayland_env = {}

    @property
    def env(self):
        """The Display's environment for a program on this compositor, without DISPLAY."""
        env = dict(self.display.env, **self.wayland_env)
        env.pop("DISPLAY", None)
        return env

    def run(self, cmd, check=True, text=True, timeout=60.0):
        return self.display.run(cmd, check=check, text=text, timeout=timeout,
                                env=dict(self.display.env, **self.wayland_env))

    def _wait_socket(self):
        def ready():
            if self.proc.poll() is not None:
                raise DisplayError(f"{self.NAME} ended at start with code "
                                   f"{self.proc.returncode}: " + self.logs())
            names = [n for n in os.listdir(self.runtime) if n.startswith("wayland-")
                     and not n.endswith(".lock")] if os.access(self.runtime, os.R_OK) else []
            return names[0] if names else None
        name = wait_until(ready, f"{self.NAME}'s Wayland socket", START_TIMEOUT, 0.1)
        self.wayland_env["WAYLAND_DISPLAY"] = os.path.join(self.runtime, name)

    def logs(self):
        try:
            with open(self.log, errors="replace") as f:
                return "\n".join(f.read().splitlines()[-15:])
        except OSError:
            return ""

    def close(self):
        if self.proc is not None:
            stop_group(self.proc)
            self.proc = None
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()


class Sway(Compositor):
    """sway, headless, with one output of WAYLAND_SCREEN at `scale`. Windows float, as
    under a stacking desktop. Keys through wtype, windows and the pointer through swaymsg,
    the clipboard through wl-paste, screenshots through grim."""

    NAME = "sway"
    TOOLS = ("sway", "swaymsg", "wtype", "grim", "wl-paste", "setpriv")

    def start(self, scale=1):
        try:
            self._start(scale)
            return self
        except BaseException:
            self.close()
            raise

    def _start(self, scale):
        config = os.path.join(self.folder, "config")
        width, height = WAYLAND_SCREEN
        with open(config, "w") as f:
            f.write(f"output HEADLESS-1 mode {width}x{height} position 0 0 scale {scale}\n"
                    "xwayland disable\n"
                    'for_window [app_id=".*"] floating enable\n')
        if os.geteuid() == 0:
            for path in (self.folder, self.runtime, config):
                os.chown(path, 65534, 65534)
        env = {"PATH": self.display.env["PATH"], "HOME": self.folder,
               "XDG_RUNTIME_DIR": self.runtime, "WLR_BACKENDS": "headless",
               "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}
        self.proc = spawn(_unprivileged() + ["sway", "-c", config], env, self.log)
        self._wait_socket()

        def ipc():
            names = [n for n in os.listdir(self.runtime) if n.startswith("sway-ipc.")]
            return os.path.join(self.runtime, names[0]) if names else None
        self.wayland_env["SWAYSOCK"] = wait_until(ipc, "sway's IPC socket", START_TIMEOUT, 0.1)
        wait_until(lambda: self.run(["swaymsg", "-t", "get_outputs"], check=False),
                   "sway to answer", START_TIMEOUT, 0.1)

    def msg(self, *command):
        return self.run(["swaymsg", *command])

    def windows(self, pid):
        """The program's windows, from sway's tree: dicts with name, focused, and rect
        (the frame on the screen) and geometry (the window's own size)."""
        import json
        found = []

        def walk(node):
            if node.get("pid") == pid:
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(json.loads(self.msg("-t", "get_tree")))
        return found

    def keys(self, *args):
        """wtype with these arguments: one call for a whole sequence, as each call adds
        and removes a keyboard, which closes an open menu. The first key waits until the
        program has taken the new keyboard's keymap, else it is lost."""
        self.run(["wtype", "-s", "300", *map(str, args)])

    def click(self, x, y):
        self.msg(f"seat - cursor set {x} {y}")
        self.msg("seat - cursor press button1")
        self.msg("seat - cursor release button1")

    def clipboard(self):
        out = subprocess.run(["wl-paste", "--no-newline"], capture_output=True, timeout=15,
                             env=dict(self.display.env, **self.wayland_env))
        return out.stdout.decode() if out.returncode == 0 else None

    def screenshot(self, path):
        self.run(["grim", path])


class XNested(Compositor):
    """A compositor that draws into the X window `window` of the X server `xserver`: keys
    go to that window through xdotool, and pictures are taken of it."""

    def focus(self):
        self.xserver.run(["xdotool", "windowactivate", "--sync", str(self.window)])

    def keys(self, *keys):
        """xdotool key names, pressed in turn into the compositor's window."""
        self.focus()
        self.xserver.run(["xdotool", "key", "--clearmodifiers", *keys])

    def type(self, text):
        # Typed faster, the nested mutter lost letters of a long file name now and then
        # (and the dialog saved "mailxt"), most often under load.
        self.focus()
        self.xserver.run(["xdotool", "type", "--delay", "80", text])

    def screenshot(self, path):
        self.xserver.run(["import", "-window", str(self.window), path], timeout=60)

    def pixels(self):
        """The compositor's output as a PPM image."""
        return self.xserver.run(["import", "-window", str(self.window), "-depth", "8",
                                 "ppm:-"], text=False, timeout=60)

    def keys_then_wait_for_change(self, *keys):
        """Presses keys and waits until the screen shows their effect (a menu opened)."""
        before = self.pixels()
        self.keys(*keys)
        wait_until(lambda: self.pixels() != before, f"{keys} to change the screen", 15.0, 0.1)


class Mutter(XNested):
    """GNOME's compositor, mutter, nested in the Display's X server with one virtual
    monitor of WAYLAND_SCREEN. Keys go through xdotool to its X window, screenshots are
    taken of that window."""

    NAME = "mutter"
    TOOLS = ("mutter", "xdotool", "import")

    def start(self):
        try:
            self._start()
            return self
        except BaseException:
            self.close()
            raise

    def _start(self):
        width, height = WAYLAND_SCREEN
        env = dict(self.display.env, XDG_RUNTIME_DIR=self.runtime,
                   MUTTER_DEBUG_DUMMY_MODE_SPECS=f"{width}x{height}")
        self.proc = spawn(["mutter", "--nested", "--wayland", "--no-x11",
                           "--wayland-display=wayland-tarnwick"], env, self.log)
        self._wait_socket()

        def window():
            out = self.display.run(["xdotool", "search", "--onlyvisible", "--pid",
                                    str(self.proc.pid)], check=False)
            return int(out.split()[0]) if out.split() else None
        self.window = wait_until(window, "mutter's window", START_TIMEOUT, 0.1)
        self.display.run(["xdotool", "windowmove", "--sync", str(self.window), "0", "0"])

    @property
    def xserver(self):
        return self.display


# --- the desktop portal on a Display's session bus ------------------------------------

PORTAL = "/usr/libexec/xdg-desktop-portal"
PORTAL_GTK = "/usr/libexec/xdg-desktop-portal-gtk"
PORTAL_BUS_NAME = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"


class DBusCall:
    """One method call that dbus-monitor saw: its interface, member and arguments, each
    argument as Python values (str, int, bytes for an array of bytes, list, dict for an
    array of dict entries; a variant is its value)."""

    def __init__(self, interface, member, args):
        self.interface = interface
        self.member = member
        self.args = args

    def __repr__(self):
        return f"DBusCall({self.interface}.{self.member}, {self.args!r})"


def _monitor_value(lines, i, line=None):
    """Parses one value of dbus-monitor's text output starting at line `i` (or at `line`,
    the rest of it); returns the value and the index of the line after it."""
    line = lines[i].strip() if line is None else line
    if line.startswith("variant "):
        # The variant's value follows on the same line: variant   string "x"
        return _monitor_value(lines, i, line[len("variant "):].strip())
    if line.startswith("array of bytes ["):
        data = bytearray()
        i += 1
        while lines[i].strip() != "]":
            data += bytes(int(h, 16) for h in lines[i].split())
            i += 1
        return bytes(data), i + 1
    if line.startswith("array of bytes \""):
        # Printable bytes are shown as a string; a trailing NUL as ' + \0'.
        body = line[len("array of bytes "):]
        nul = body.endswith(" + \\0")
        if nul:
            body = body[:-len(" + \\0")]
        return body[1:-1].encode("latin-1") + (b"\0" if nul else b""), i + 1
    if line == "array [" or line.startswith("struct {") or line == "dict entry(":
        closing = {"array [": "]", "dict entry(": ")"}.get(line, "}")
        items = []
        i += 1
        while lines[i].strip() != closing:
            value, i = _monitor_value(lines, i)
            items.append(value)
        if line == "dict entry(":
            return tuple(items), i + 1
        if line == "array [" and all(isinstance(v, tuple) and len(v) == 2 for v in items) \
                and items:
            return dict(items), i + 1
        return items, i + 1
    kind, _, value = line.partition(" ")
    if kind in ("string", "object", "signature"):
        if kind == "object":
            value = value.partition(" ")[2]
        return value[1:-1], i + 1
    if kind == "boolean":
        return value == "true", i + 1
    if kind in ("byte", "int16", "uint16", "int32", "uint32", "int64", "uint64"):
        return int(value), i + 1
    if kind == "double":
        return float(value), i + 1
    return line, i + 1


def parse_monitor(text):
    """The method calls in dbus-monitor's text output (LC_ALL=C), oldest first."""
    calls = []
    messages, current = [], None
    for line in text.splitlines():
        if line and not line[0].isspace():
            current = [line]
            messages.append(current)
        elif current is not None and line.strip():
            current.append(line)
    for message in messages:
        head = message[0]
        if not head.startswith("method call "):
            continue
        fields = dict(f.split("=", 1) for f in head.replace(";", " ").split() if "=" in f)
        args, i = [], 1
        try:
            while i < len(message):
                value, i = _monitor_value(message, i)
                args.append(value)
        except (IndexError, ValueError):
            args.append(None)  # a message cut off at the end of the output so far
        calls.append(DBusCall(fields.get("interface"), fields.get("member"), args))
    return calls


class Portal:
    """The desktop portal (xdg-desktop-portal) on a Display's session bus, with GTK's back
    end (xdg-desktop-portal-gtk) for the file chooser, chosen as on GNOME
    (XDG_CURRENT_DESKTOP=GNOME, which gtk.portal's UseIn names), and dbus-monitor
    recording the calls made to the portal.

    Both are started here rather than by D-Bus activation, with logs of their own and an
    environment the test sets. `file_chooser=False` starts the portal without the back
    end: it then offers no FileChooser, as on a desktop without a back end for it.
    """

    TOOLS = (PORTAL, PORTAL_GTK, "dbus-monitor", "dbus-send")

    def __init__(self, display, file_chooser=True):
        missing = [t for t in self.TOOLS if shutil.which(t) is None]
        if missing:
            raise DisplayError("missing tools: " + ", ".join(missing) +
                               " (install with scripts/deps.sh e2e)")
        self.display = display
        self.file_chooser = file_chooser
        self.folder = tempfile.mkdtemp(prefix="tarnwick-portal-")
        self.portals = os.path.join(self.folder, "portals")
        os.mkdir(self.portals)
        if file_chooser:
            shutil.copy("/usr/share/xdg-desktop-portal/portals/gtk.portal", self.portals)
        self.monitor_log = os.path.join(display.log_dir,
                                        f"dbus-monitor-{time.monotonic_ns()}.log")
        self.procs = {}

    @property
    def env(self):
        """The environment of the portal's processes and of a GNOME user's program."""
        # GTK stays off the accessibility bus, where the harness looks for the program.
        return dict(self.display.env, XDG_CURRENT_DESKTOP="GNOME", NO_AT_BRIDGE="1")

    @property
    def backend_pid(self):
        """The process id of the GTK back end, which shows the file chooser."""
        return self.procs["gtk"].pid if "gtk" in self.procs else None

    def start(self):
        try:
            self._start()
            return self
        except BaseException:
            self.close()
            raise

    def _start(self):
        # dbus-monitor first, so it sees every call; it is ready once it has given up its
        # own name on becoming a monitor.
        monitor_env = dict(self.display.env, LC_ALL="C", LANG="C")
        self.procs["monitor"] = spawn(
            ["dbus-monitor", "--session",
             f"type='method_call',destination='{PORTAL_BUS_NAME}'",
             "type='method_call',interface='org.freedesktop.impl.portal.FileChooser'"],
            monitor_env, self.monitor_log)
        wait_until(lambda: "NameLost" in self._read_monitor(), "dbus-monitor to listen",
                   START_TIMEOUT, 0.1)
        env = dict(self.env, XDG_DESKTOP_PORTAL_DIR=self.portals)
        if self.file_chooser:
            self.procs["gtk"] = spawn([PORTAL_GTK, "--replace"], env,
                                      os.path.join(self.display.log_dir, "portal-gtk.log"),
                                      cwd=self.folder)
            self._wait_name("org.freedesktop.impl.portal.desktop.gtk", self.procs["gtk"])
        self.procs["portal"] = spawn([PORTAL, "--replace", "--verbose"], env,
                                     os.path.join(self.display.log_dir, "portal.log"),
                                     cwd=self.folder)
        self._wait_name(PORTAL_BUS_NAME, self.procs["portal"])

    def _send(self, destination, path, method, *args):
        """dbus-send's reply to a call on the bus, or "" when the call failed."""
        return self.display.run(["dbus-send", "--session", "--print-reply",
                                 f"--dest={destination}", path, method, *args],
                                check=False, env=dict(self.display.env, LC_ALL="C", LANG="C"))

    def _wait_name(self, name, proc):
        def owned():
            if proc.poll() is not None:
                raise DisplayError(f"{proc.args[0]} ended at start with code {proc.returncode}")
            # NameHasOwner, unlike a call to the name, starts nothing by D-Bus activation.
            return "boolean true" in self._send("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus.NameHasOwner",
                                                f"string:{name}")
        wait_until(owned, f"{name} on the bus", START_TIMEOUT, 0.1)

    def file_chooser_version(self):
        """The version of the FileChooser the portal offers, or None when it offers none."""
        reply = self._send(PORTAL_BUS_NAME, PORTAL_PATH, "org.freedesktop.DBus.Properties.Get",
                           "string:org.freedesktop.portal.FileChooser", "string:version")
        words = reply.split()  # ... variant       uint32 3
        found = [w for k, w in zip(words, words[1:]) if k == "uint32" and w.isdigit()]
        return int(found[0]) if found else None

    def _read_monitor(self):
        with open(self.monitor_log, "rb") as f:
            return f.read().decode("utf-8", errors="surrogateescape")

    def calls(self, member=None, interface="org.freedesktop.portal.FileChooser"):
        """The calls made to the portal so far on `interface` (and named `member`)."""
        return [c for c in parse_monitor(self._read_monitor())
                if c.interface == interface and (member is None or c.member == member)]

    def close(self):
        for proc in reversed(list(self.procs.values())):
            stop_group(proc)
        self.procs.clear()
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()


class KWin(XNested):
    """KDE's compositor, KWin 5.27, nested through its X11 back end with one output of
    WAYLAND_SCREEN at `scale`. It runs in an X server of its own (a Display sized for that
    output in pixels, whose session bus is KWin's), so that it can be larger than the
    harness's screen. It places windows by its "Smart" policy (the first at the top left,
    the next where it covers least), not in the middle: a box lands over its window only
    when it is tied to it. Without `decorations` KWin draws no title bars
    ([org.kde.kdecoration2] NoPlugin) and leaves them to the program, after its first
    configure. Keys and the pointer go through xdotool to KWin's X window, in logical
    pixels; windows are read and closed by KWin scripts, whose output KWin logs."""

    NAME = "kwin"
    TOOLS = ("kwin_wayland", "xdotool", "import", "dbus-send")
    # Room for openbox's frame around KWin's window in its X server.
    HOST_ROOM = 64

    def start(self, scale=1, decorations=True):
        try:
            self._start(scale, decorations)
            return self
        except BaseException:
            self.close()
            raise

    def _start(self, scale, decorations):
        self.scale = scale
        self._scripts = 0
        width, height = WAYLAND_SCREEN
        screen = f"{width * scale + self.HOST_ROOM}x{height * scale + self.HOST_ROOM}x24"
        self.host = Display(screen, os.path.join(self.display.log_dir, "kwin-host"))
        self.host.start()
        config = os.path.join(self.folder, "config")
        os.mkdir(config)
        with open(os.path.join(config, "kwinrc"), "w") as f:
            f.write("[Windows]\nPlacement=Smart\n\n[Compositing]\nBackend=QPainter\n")
            if not decorations:
                f.write("\n[org.kde.kdecoration2]\nNoPlugin=true\n")
        with open(os.path.join(config, "kdeglobals"), "w") as f:
            f.write("[KDE]\nAnimationDurationFactor=0\n")
        # /usr/bin/kwin_wayland carries the file capability cap_sys_resource, which exec
        # refuses where the bounding set lacks it (containers): a copy has none.
        binary = os.path.join(self.folder, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), binary)
        env = dict(self.host.env, HOME=self.folder, XDG_CONFIG_HOME=config,
                   XDG_RUNTIME_DIR=self.runtime, QT_LOGGING_RULES="kwin_scripting=true")
        self.kwin_env = env
        self.proc = spawn([binary, "--x11-display", env["DISPLAY"], "--socket", "wayland-tarnwick",
                           "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities",
                           "--width", str(width), "--height", str(height),
                           "--scale", str(scale)], env, self.log)
        self._wait_socket()

        def window():
            out = self.host.run(["xdotool", "search", "--onlyvisible", "--pid",
                                 str(self.proc.pid)], check=False)
            return int(out.split()[0]) if out.split() else None
        self.window = wait_until(window, "KWin's window", START_TIMEOUT, 0.1)
        self.host.run(["xdotool", "windowmove", "--sync", str(self.window), "0", "0"])
        wait_until(lambda: "loadScript" in (self._dbus(
            "/Scripting", "org.freedesktop.DBus.Introspectable.Introspect", check=False) or ""),
                   "KWin's scripting on the bus", START_TIMEOUT, 0.1)

    def close(self):
        super().close()
        host = getattr(self, "host", None)
        if host is not None:
            host.close()
            self.host = None

    def _dbus(self, path, method, *args, check=True):
        out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin",
                              path, method, *args], env=self.kwin_env, capture_output=True,
                             text=True, timeout=15)
        if out.returncode != 0:
            if check:
                raise RuntimeError(f"KWin {method}: {out.stderr.strip()}")
            return None
        return out.stdout

    def script(self, body):
        """Runs JavaScript in KWin; what it passes to print() comes back as a list of
        strings, one a call."""
        self._scripts += 1
        name = f"tarnwick{self._scripts}"
        marker = f"{name}:"
        path = os.path.join(self.folder, name + ".js")
        with open(path, "w") as f:
            f.write(f"function say(text) {{ print({json.dumps(marker)} + text); }}\n{body}\n"
                    "say('end');\n")
        # The log is shared with earlier KWins of the same Display: only what follows.
        offset = os.path.getsize(self.log)
        self._dbus("/Scripting", "org.kde.kwin.Scripting.loadScript", "string:" + path,
                   "string:" + name)
        try:
            self._dbus("/Scripting", "org.kde.kwin.Scripting.start")

            def said():
                with open(self.log, errors="replace") as f:
                    f.seek(offset)
                    lines = [line.split(marker, 1)[1].rstrip("\n") for line in f
                             if marker in line]
                return lines if lines[-1:] == ["end"] else None
            return wait_until(said, "KWin's script", 15.0, 0.05)[:-1]
        finally:
            self._dbus("/Scripting", "org.kde.kwin.Scripting.unloadScript", "string:" + name,
                       check=False)

    def windows(self, pid):
        """The program's windows, bottom to top: dicts with caption, active, frame (the
        window with KWin's title bar, on the screen) and buffer (the surface), in logical
        pixels."""
        lines = self.script(
            "var all = workspace.clientList();\n"
            "for (var i = 0; i < all.length; i++) {\n"
            "  var w = all[i];\n"
            f"  if (w.pid != {int(pid)}) continue;\n"
            "  say(JSON.stringify({caption: w.caption, active: w.active, stack: w.stackingOrder,\n"
            "    frame: w.frameGeometry, buffer: w.bufferGeometry}));\n"
            "}")
        return sorted((json.loads(line) for line in lines), key=lambda w: w["stack"])

    def close_window(self, pid, caption):
        """Closes a window as KWin's close button does (xdg_toplevel.close)."""
        self.script("var all = workspace.clientList();\n"
                    "for (var i = 0; i < all.length; i++)\n"
                    f"  if (all[i].pid == {int(pid)} && all[i].caption == {json.dumps(caption)})\n"
                    "    all[i].closeWindow();")

    @property
    def xserver(self):
        return self.host

    def click(self, x, y):
        """A click at a point of KWin's output, in logical pixels."""
        self.focus()
        self.xserver.run(["xdotool", "mousemove", "--window", str(self.window),
                          str(round(x * self.scale)), str(round(y * self.scale)), "click", "1"])


def main(argv):
    parser = argparse.ArgumentParser(prog="python3 -m harness.display",
                                     description="Runs a command on a private display.")
    parser.add_argument("--logs", help="folder for the servers' logs (kept)")
    parser.add_argument("--screen", default=SCREEN)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args(argv)
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command")
    try:
        with Display(args.screen, args.logs) as display:
            return subprocess.run(command, env=display.child_env()).returncode
    except DisplayError as e:
        print(f"harness.display: {e}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
