"""Orca, GNOME's screen reader, on a Display's accessibility bus, and what it says.

    with Orca(display) as orca:          # before the program starts, as a user's desktop does
        mark = orca.mark()
        desktop.key("Tab")
        orca.wait_for(mark, "Generate new PW push button.")

Orca speaks through speech-dispatcher, which the harness starts with its dummy output
module and libao's null driver: nothing is heard, but Orca talks to a real speech server
as in a desktop session (without one Orca tries anew to reach it, for a second or more,
each time it meets another program). What it says is read from its debug output, the
lines "SPEECH OUTPUT: '...'", which its settings folder's orca-customizations.py makes
line-buffered. The settings folder (user-settings.conf) is private: speech on, key echo
on, the defaults otherwise, no first-start set-up.

Orca refuses to start while another process named "orca" of the same user runs, so it
runs in a PID namespace of its own: tests side by side, and a developer's own Orca, do
not stop it.
"""

import json
import os
import re
import shutil
import tempfile

from .display import DisplayError, spawn, stop_group, wait_until

TOOLS = ("orca", "speech-dispatcher", "unshare")
START_TIMEOUT = 60.0
# Orca handles each event of the program in turn, and under load its debug output makes
# that slow: a second or more per key on a busy machine.
SPEECH_TIMEOUT = 60.0

# Orca has registered its event and key listeners when it prints this and enters its loop.
READY = "ORCA: Starting registry"
_SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)'(?: voice=\w+)? ?(?:\{|None$)", re.M)

_CUSTOMIZATIONS = """\
# Loaded by Orca at start: its debug file line by line, so that tests can read it live.
import orca.debug

if orca.debug.debugFile:
    orca.debug.debugFile.reconfigure(line_buffering=True)
"""

_SPEECHD_CONF = """\
# The dummy module, which needs no synthesizer; libao's null driver (~/.libao) as audio.
AudioOutputMethod "libao"
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
"""


def missing():
    """What is missing to run Orca here (an empty list: nothing)."""
    return [t for t in TOOLS if shutil.which(t) is None]


def _own_pid_namespace():
    """unshare's arguments for a PID namespace with its own /proc (as root, or in a user
    namespace that maps the user to itself)."""
    cmd = ["unshare", "--pid", "--fork", "--mount-proc", "--kill-child"]
    if os.geteuid() != 0:
        cmd.insert(1, "--map-current-user")
    return cmd


class Orca:
    """Orca and its speech server on `display` (a harness.display.Display)."""

    def __init__(self, display, log_dir=None):
        if missing():
            raise DisplayError("missing tools: " + ", ".join(missing()) +
                               " (install with scripts/deps.sh e2e)")
        self.display = display
        self.folder = tempfile.mkdtemp(prefix="orca-", dir=display.tmp)
        self.log_dir = log_dir or self.folder
        self.debug_file = os.path.join(self.log_dir, "orca-debug.out")
        self.prefs = os.path.join(self.folder, "prefs")
        self._procs = []

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()

    def start(self):
        try:
            self._start_speech_server()
            self._start_orca()
            return self
        except BaseException:
            self.close()
            raise

    def close(self):
        for proc in reversed(self._procs):
            stop_group(proc)
        self._procs.clear()

    def _start_speech_server(self):
        env = self.display.env
        config = os.path.join(env["XDG_CONFIG_HOME"], "speech-dispatcher")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "speechd.conf"), "w") as f:
            f.write(_SPEECHD_CONF)
        with open(os.path.join(env["HOME"], ".libao"), "w") as f:
            f.write("default_driver=null\n")
        socket = os.path.join(env["XDG_RUNTIME_DIR"], "speech-dispatcher", "speechd.sock")
        # In the foreground (-s), never ending for want of clients (-t 0), at the socket
        # where Orca's client looks for it.
        proc = spawn(["speech-dispatcher", "-s", "-t", "0", "-c", "unix_socket",
                      "-S", "default", "-L", self.log_dir], env,
                     os.path.join(self.log_dir, "speechd.out"))
        self._procs.append(proc)

        def listening():
            if proc.poll() is not None:
                raise DisplayError(f"speech-dispatcher ended with code {proc.returncode}: "
                                   + self._tail(os.path.join(self.log_dir, "speechd.out")))
            return os.path.exists(socket)
        wait_until(listening, "speech-dispatcher's socket", START_TIMEOUT, 0.1)

    def _start_orca(self):
        os.makedirs(self.prefs)
        settings = {"general": {"enableSpeech": True, "enableKeyEcho": True,
                                "firstStart": False},
                    "profiles": {"default": {"profile": ["Default", "default"]}},
                    "pronunciations": {}, "keybindings": {}}
        with open(os.path.join(self.prefs, "user-settings.conf"), "w") as f:
            json.dump(settings, f, indent=4)
        with open(os.path.join(self.prefs, "orca-customizations.py"), "w") as f:
            f.write(_CUSTOMIZATIONS)
        if os.path.exists(self.debug_file):  # from an earlier run into the same folder
            os.remove(self.debug_file)
        proc = spawn(_own_pid_namespace() + ["orca", "-u", self.prefs,
                                             "--debug-file", self.debug_file],
                     self.display.env, os.path.join(self.log_dir, "orca.out"))
        self._procs.append(proc)
        self.proc = proc

        def ready():
            self.check_alive()
            return READY in self.output()
        wait_until(ready, "Orca to listen for events", START_TIMEOUT, 0.1)
        if "SPEECH: Using speech server factory" not in self.output():
            raise DisplayError("Orca did not reach speech-dispatcher:\n" +
                               self._tail(self.debug_file, 40))

    def check_alive(self):
        if self.proc.poll() is not None:
            raise DisplayError(f"Orca ended with code {self.proc.returncode}:\n" +
                               self._tail(os.path.join(self.log_dir, "orca.out")) + "\n" +
                               self._tail(self.debug_file))

    @staticmethod
    def _tail(path, lines=15):
        try:
            with open(path, errors="replace") as f:
                return "\n".join(f.read().splitlines()[-lines:])
        except OSError:
            return ""

    # --- what it says -------------------------------------------------------------------

    def output(self):
        try:
            with open(self.debug_file, errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def mark(self):
        """A point in Orca's output: what it says after it is read with `said(mark)`."""
        return len(self.output())

    def said(self, mark=0):
        """The utterances after `mark`, in order, key echo included."""
        return [m.group(1) for m in _SPEECH.finditer(self.output(), mark)]

    def wait_for(self, mark, expected, timeout=SPEECH_TIMEOUT):
        """Waits until Orca says `expected` (a string, or a function that takes an
        utterance) after `mark`; returns everything said since `mark` up to that
        utterance. Fails with what was said instead."""
        matches = expected if callable(expected) else (lambda u: u == expected)

        def heard():
            self.check_alive()
            utterances = self.said(mark)
            for i, utterance in enumerate(utterances):
                if matches(utterance):
                    return utterances[:i + 1]
            return None
        try:
            return wait_until(heard, f"Orca to say {expected!r}", timeout, 0.1)
        except TimeoutError:
            raise AssertionError(f"Orca did not say {expected!r} within {timeout:.0f}s; "
                                 f"it said {self.said(mark)!r}") from None
