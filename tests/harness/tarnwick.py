"""What the tests know about Tarnwick's window, and a test case that runs it.

Each test process has one private Display (the accessibility library binds to one bus
for the life of a process); each test starts the program in a fresh start-up folder.

Environment:
  TARNWICK_BIN             the program to test (required by TarnwickTestCase)
  TARNWICK_LAYOUT          the window's table as JSON, written by the build (required)
  TARNWICK_E2E_ARTIFACTS   where screenshots of failed tests go (default: a temp folder)
"""

import atexit
import json
import os
import time

from . import atspi
from .display import Display
from .program import Desktop, Program
from .testcase import ProgramTestCase

BOX_TITLE = "tarnwick"  # the message boxes take the executable's name
SAVE_DIALOG = "Save As"
GENERATED = "PW generated: "
ALPHANUMERIC = set("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
SPECIALS = set("!#$%&()=~@*+-_/?<>")

_layout = None


def layout():
    """The window's table (app/common/layout.h): title, client size, fonts, and each
    control's name, kind, id, box at 96 dpi, caption, tab order and accessible name."""
    global _layout
    if _layout is None:
        path = os.environ.get("TARNWICK_LAYOUT", "")
        if not os.path.isfile(path):
            raise RuntimeError(f"TARNWICK_LAYOUT is not the window's table: {path!r}")
        with open(path, encoding="utf-8") as f:
            _layout = json.load(f)
    return _layout


def control_of(name):
    """A control's entry in the window's table."""
    return next(c for c in layout()["controls"] if c["name"] == name)


# Names taken from the window's table when first used: MAIN_TITLE, and the names screen
# readers read for the length field, the password field, the button and the check box.
_NAMES = {
    "MAIN_TITLE": lambda: layout()["title"],
    "LENGTH_NAME": lambda: control_of("SpinEdit1")["accessible_name"],
    "PASSWORD_NAME": lambda: control_of("Edit1")["accessible_name"],
    "GENERATE_NAME": lambda: control_of("Button1")["caption"],
    # The caption's ampersand marks the access key and is not part of what is shown or read.
    "SPECIAL_NAME": lambda: control_of("CheckBox1")["caption"].replace("&", "", 1),
}


def __getattr__(name):
    if name in _NAMES:
        return _NAMES[name]()
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


class Tarnwick(Program):
    """One run of Tarnwick, with its accessibility tree."""

    def __init__(self, desktop, command, cwd, log_dir, env=None):
        super().__init__(desktop, command, cwd, log_dir,
                         env=dict({"QT_QPA_PLATFORM": "xcb"}, **(env or {})))
        self._app = None

    def main_window(self):
        """The main window's id, once it is shown and has the focus."""
        return self.wait_window(layout()["title"])

    def file_menu(self, letter):
        """Chooses an item of the File menu by keyboard: Alt+F, then its letter."""
        self.main_window()
        self.menu("alt+f", letter)

    def app(self):
        """The program's accessible application object."""
        if self._app is None:
            self.check_alive()
            self._app = atspi.application(self.pid)
        return self._app

    def top_level(self, role, name=None):
        return atspi.top_level(self.app(), role, name)

    def control(self, kind):
        """A control of the main window by its name in the code: Edit1, SpinEdit1 (its
        text box, a spin button to screen readers), Button1 or CheckBox1."""
        role, name = {
            "Edit1": (atspi.role.TEXT, _NAMES["PASSWORD_NAME"]()),
            "SpinEdit1": (atspi.role.SPIN_BUTTON, _NAMES["LENGTH_NAME"]()),
            "Button1": (atspi.role.PUSH_BUTTON, _NAMES["GENERATE_NAME"]()),
            "CheckBox1": (atspi.role.CHECK_BOX, _NAMES["SPECIAL_NAME"]()),
        }[kind]
        return atspi.find(self.top_level(atspi.role.FRAME, layout()["title"]), role, name)

    def click(self, node):
        """Clicks the middle of an accessible object with the mouse."""
        self.desktop.click(*atspi.center(node))

    def box_text(self, title=BOX_TITLE):
        """The text of the open message box with this caption."""
        box = self.top_level(atspi.role.ALERT, title)
        return atspi.wait_for("the box's text", lambda: [t for t in atspi.labels(box) if t])[0]


class WaylandTarnwick(Tarnwick):
    """One run of Tarnwick natively on a Wayland compositor (harness.display.Sway or
    Mutter). The accessibility tree puts every window at (0, 0) there, so windows are
    found by their role, name and state, and driven by keyboard and the compositor."""

    def __init__(self, compositor, command, cwd, log_dir, env=None):
        super().__init__(compositor, command, cwd, log_dir,
                         env=dict({"QT_QPA_PLATFORM": "wayland"}, **(env or {})))

    def active(self, role, name, timeout=atspi.TIMEOUT):
        """The window with this role and name, once it has the keyboard focus."""
        def found():
            self.check_alive()
            node = atspi.first(self.app(), role, name)
            return node if node is not None and atspi.state.ACTIVE in atspi.states(node) \
                else None
        return atspi.wait_for(f"{name!r} to have the focus", found, timeout)

    def main_window(self):
        return self.active(atspi.role.FRAME, layout()["title"])

    def gone(self, role, name):
        atspi.wait_for(f"{name!r} to close", lambda: atspi.first(self.app(), role, name) is None)

    def size(self, node):
        """An object's size in logical pixels (its position is not known)."""
        box = node.queryComponent().getExtents(atspi.pyatspi.DESKTOP_COORDS)
        return box.width, box.height


_display = None


def shared_display():
    """The process's Display, started on first use and closed when the process ends."""
    global _display
    if _display is None:
        if atspi.available():
            raise RuntimeError("missing: " + ", ".join(atspi.available()) +
                               " (install with scripts/deps.sh e2e)")
        display = Display().start()
        atexit.register(display.close)
        atspi.connect(display)
        _display = display
    return _display


class TarnwickTestCase(ProgramTestCase):
    """Starts the program in a fresh start-up folder per test; a failing test leaves a
    screenshot and the program's output."""

    bin_path = os.environ.get("TARNWICK_BIN", "")

    @classmethod
    def setUpClass(cls):
        if not os.access(cls.bin_path, os.X_OK):
            raise RuntimeError(f"TARNWICK_BIN is not a program: {cls.bin_path!r}")
        cls.use_artifacts()
        cls.display = shared_display()
        cls.desktop = Desktop(cls.display)
        cls.addClassCleanup(cls.desktop.close)

    def launch(self, cwd=None, env=None):
        """Starts the program and waits for its main window to have the focus."""
        program = Tarnwick(self.desktop, self.bin_path, cwd or self.startdir, self.workdir, env)
        self.programs.append(program)
        program.main_window()
        return program

    def launch_preloaded(self, **env):
        """Starts the program with the test shim of tests/fault (TARNWICK_PRELOAD) preloaded
        and these variables added to its environment."""
        path = os.environ.get("TARNWICK_PRELOAD", "")
        if not os.path.isfile(path):
            self.fail(f"TARNWICK_PRELOAD is not the shim library: {path!r}")
        return self.launch(env=dict(env, LD_PRELOAD=path))

    # actions shared by the tests

    def generate(self, program, caption=BOX_TITLE):
        """Presses "Generate new PW" and dismisses the box; returns the password shown."""
        program.click(program.control("Button1"))
        box = program.wait_window(caption)
        text = program.box_text(caption)
        self.assertTrue(text.startswith(GENERATED), text)
        self.desktop.key("Return")
        program.wait_gone(box)
        return text[len(GENERATED):]

    def copy_field(self, program, kind, keys="ctrl+c"):
        """Clicks into a field of the main window, selects all and copies it with `keys`."""
        program.main_window()
        program.click(program.control(kind))
        self.desktop.key("ctrl+a")
        return self.desktop.copy(keys)

    def set_length(self, program, text):
        """Types `text` over the length field's content."""
        program.click(program.control("SpinEdit1"))
        self.desktop.key("ctrl+a")
        self.desktop.type(text)

    def open_save_dialog(self, program):
        """File > Save Password; the dialog's window, once it has the focus."""
        program.file_menu("s")
        return program.wait_window(SAVE_DIALOG)

    def accept_save_dialog(self, program, dialog, name):
        """Types `name` over the dialog's file name and presses Enter."""
        self.desktop.key("ctrl+a")
        self.desktop.type(name)
        self.desktop.key("Return")
        program.wait_gone(dialog)

    def save(self, program, name):
        """File > Save Password as `name`."""
        self.accept_save_dialog(program, self.open_save_dialog(program), name)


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
            data = read_bytes(path)
        except FileNotFoundError:
            data = None
        if (data is not None and data.endswith(b"\r\n")) or time.monotonic() > deadline:
            if data is None:
                raise FileNotFoundError(path)
            return data
        time.sleep(0.05)
