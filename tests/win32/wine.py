"""Running tarnwick.exe under Wine on a private desktop (tests/harness).

The display, the window manager, keys, mouse and clipboard come from the shared harness;
this module adds what Wine needs: a private prefix with Tahoma, a Wine server per
desktop, the program's runs, and the inspector (inspect.exe), a console program in the
same prefix that reads what X cannot show a test: the texts of message boxes, whether a
box shows an icon, the contents of edits, check states, focus and client rectangles.

Environment:
  TARNWICK_EXE             the program to test (required)
  TARNWICK_INSPECT         the inspector (required)
  TARNWICK_LAYOUT          the window's table as JSON (default: the inspector prints it)
  TARNWICK_E2E_ARTIFACTS   where screenshots of failed tests go (default: a temp folder)
"""

import atexit
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

TESTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
if TESTS not in sys.path:
    sys.path.append(TESTS)
from harness.display import Display, wait_until  # noqa: E402
from harness.program import TIMEOUT, Desktop, Program  # noqa: E402
from harness import tarnwick  # noqa: E402
from harness.tarnwick import read_saved  # noqa: E402,F401
from harness.testcase import ProgramTestCase  # noqa: E402

CAPTION = "tarnwick"  # the title the program derives from tarnwick.exe
BOX_LINE = "-" * 27 + "\r\n"  # the lines between the parts of a message box's copy
TAHOMA = ("/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf")


def wine_tool(name):
    return shutil.which(name) or os.path.join("/usr/lib/wine", name)


WINE = wine_tool("wine64")
WINESERVER = wine_tool("wineserver")
WINE_PREFIX_SCRIPT = os.path.join(os.path.dirname(TESTS), "scripts", "wine-prefix.sh")

BASE_ENV = {
    "WINEDEBUG": "-all",
    "WINEDLLOVERRIDES": "mscoree=;mshtml=",  # no .NET or HTML engine to offer
}

_prefix = None


def prefix():
    """One Wine prefix for this test process, made once, with Tahoma installed."""
    global _prefix
    if _prefix is None:
        root = tempfile.mkdtemp(prefix="tarnwick-wine-")
        atexit.register(shutil.rmtree, root, ignore_errors=True)
        path = os.path.join(root, "prefix")
        env = dict(BASE_ENV, PATH=os.environ.get("PATH", "/usr/bin:/bin"), HOME=root,
                   WINEPREFIX=path)
        # A copy of the prefix the Windows stages share, set up once (scripts/wine-prefix.sh).
        subprocess.run(["bash", WINE_PREFIX_SCRIPT, path], env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, check=True, timeout=300)
        # Wine does not find Debian's copy of Wine's Tahoma by itself.
        fonts = os.path.join(path, "drive_c", "windows", "Fonts")
        for font in TAHOMA:
            shutil.copy(font, fonts)
        key = r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts"
        for name, file in (("Tahoma (TrueType)", "tahoma.ttf"),
                           ("Tahoma Bold (TrueType)", "tahomabd.ttf")):
            subprocess.run([WINE, "reg", "add", key, "/v", name, "/t", "REG_SZ", "/d", file, "/f"],
                           env=env, capture_output=True, check=True, timeout=120)
        subprocess.run([WINESERVER, "-w"], env=env, timeout=120)
        atexit.register(subprocess.run, [WINESERVER, "-k"], env=env, capture_output=True)
        _prefix = path
    return _prefix


def layout():
    """The window's table (harness.tarnwick.layout). A cross build has no program of the
    build machine to write it, so unless TARNWICK_LAYOUT names it, the inspector prints it."""
    if not os.environ.get("TARNWICK_LAYOUT"):
        path = os.path.join(os.path.dirname(prefix()), "layout.json")
        env = dict(BASE_ENV, PATH=os.environ.get("PATH", "/usr/bin:/bin"),
                   HOME=os.path.dirname(prefix()), WINEPREFIX=prefix())
        with open(path, "wb") as out:
            subprocess.run([WINE, os.environ["TARNWICK_INSPECT"], "layout"], env=env,
                           stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL,
                           check=True, timeout=120)
        os.environ["TARNWICK_LAYOUT"] = path
    return tarnwick.layout()


def control_id(name):
    """A control's id in the program; SpinEdit1 is its edit, SpinEdit1.UpDown its buttons."""
    table = layout()
    if name == "SpinEdit1.UpDown":
        return table["updown"]["id"]
    return tarnwick.control_of(name)["id"]


class WineDesktop(Desktop):
    """A private display with a Wine server of its own, at a given screen size and
    system resolution (Wine's LogPixels)."""

    def __init__(self, screen="1280x1024", dpi=96):
        super().__init__(Display(f"{screen}x24").start())
        self.tmp = self.display.tmp
        self.wine_server = False
        try:
            self.env.update(BASE_ENV, WINEPREFIX=prefix())
            self.wine(["reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                       "/t", "REG_DWORD", "/d", str(dpi), "/f"])
            # The server keeps running between programs: a warm start takes about 0.4 s.
            subprocess.run([WINESERVER, "-k"], env=self.env, capture_output=True)
            subprocess.run([WINESERVER, "-p"], env=self.env, check=True, timeout=TIMEOUT)
            self.wine_server = True
            # The first program on a new server also starts Wine's desktop process and
            # reads the fonts, which takes far longer than any later start.
            self.windows(timeout=120)
        except BaseException:
            self.close()
            raise

    def close(self):
        if self.wine_server:
            subprocess.run([WINESERVER, "-k"], env=self.env, capture_output=True)
            self.wine_server = False
        super().close()
        self.display.close()

    def wine(self, args, timeout=120):
        # Output goes through a file: Wine's desktop process, started by the first program
        # on a server, inherits the handles and would keep a pipe open.
        with tempfile.TemporaryFile(dir=self.tmp) as out:
            proc = subprocess.run([WINE, *args], env=self.env, stdin=subprocess.DEVNULL,
                                  stdout=out, stderr=subprocess.STDOUT, timeout=timeout)
            out.seek(0)
            data = out.read()
        if proc.returncode != 0:
            raise RuntimeError(f"wine {args[0]} ended with {proc.returncode}: "
                               f"{data.decode(errors='replace')}")
        return data

    def text_width(self, height, text):
        """The width of a text in the window's font at a character height, in pixels."""
        return int(self.wine([os.environ["TARNWICK_INSPECT"], "extent", str(height), text]))

    def clipboard_formats(self):
        """The Windows clipboard as the inspector reads it: "formats" in order (registered
        ones by name), "text", and "dwords", the DWORD each Can... format holds."""
        return json.loads(self.wine([os.environ["TARNWICK_INSPECT"], "clipboard"]))

    def send_copy(self, hwnd):
        """Sends WM_COPY to a window, as Windows' dialog loop sends it to a message box on
        Ctrl+C; returns once the window has handled it."""
        self.wine([os.environ["TARNWICK_INSPECT"], "copy", str(hwnd)])

    def windows(self, timeout=TIMEOUT):
        """Every visible top-level window, as the inspector reports it; a window whose
        program was too busy to answer every question is left out."""
        for attempt in range(3):
            try:
                found = json.loads(self.wine([os.environ["TARNWICK_INSPECT"]], timeout=timeout))
                break
            except RuntimeError:  # a window went away while it was read; look again
                if attempt == 2:
                    raise
                time.sleep(0.1)
        return [w for w in found if not w["busy"]]


def find(window, cls, text=None):
    """The first descendant of an inspected window with this class (and text)."""
    for child in window["children"]:
        if child["class"].lower() == cls.lower() and (text is None or child["text"] == text):
            return child
        found = find(child, cls, text)
        if found:
            return found
    return None


def center(window):
    x, y, w, h = window["rect"]
    return x + w // 2, y + h // 2


class WineProgram(Program):
    """One run of tarnwick.exe on a WineDesktop."""

    def __init__(self, desktop, exe, cwd, logdir, show=None, env=None):
        """`show`: a show command (SW_...) for the program's STARTUPINFO; the inspector
        then starts it, as a launcher would, and passes its exit code on. `env`: variables
        added to the program's environment."""
        cmd = [WINE, exe]
        if show is not None:
            windows_path = "Z:" + os.path.abspath(exe).replace("/", "\\")
            cmd = [WINE, os.environ["TARNWICK_INSPECT"], "run", str(show), windows_path]
        super().__init__(desktop, cmd, cwd, logdir, env)

    def wait_exit(self, timeout=10.0):
        return super().wait_exit(timeout)

    def window(self, cls, title=None, active=True):
        """The one top-level window with this class (and title) once it is there (and
        active): the inspector's description of it."""
        def found():
            self.check_alive()
            wins = [w for w in self.desktop.windows()
                    if w["class"] == cls and (title is None or w["text"] == title)]
            if len(wins) != 1 or (active and not wins[0]["active"]):
                return None
            return wins[0]
        return wait_until(found, f"a window {cls} {title!r}", interval=0.1)

    def main_window(self, active=True):
        return self.window("TForm1", layout()["title"], active)

    def box(self, caption=CAPTION):
        """The open message box with this caption."""
        return self.window("#32770", caption)

    def save_dialog(self):
        def found():
            self.check_alive()  # a program that ends on the way says so, not a time-out
            return next((w for w in self.desktop.windows()
                         if w["class"] == "#32770" and w["active"] and find(w, "ComboBox")),
                        None)
        return wait_until(found, "the save dialog", interval=0.1)

    def wait_gone(self, hwnd):
        wait_until(lambda: all(w["hwnd"] != hwnd for w in self.desktop.windows()),
                   f"window {hwnd} to close", interval=0.1)

    def control(self, name, main=None):
        """A control of the main window by its name in the form (SpinEdit1 is its edit)."""
        main = main or self.main_window(active=False)
        return next(c for c in main["children"] if c["id"] == control_id(name))

    def click(self, name):
        self.desktop.click(*center(self.control(name)))

    def open_menu(self):
        """Opens the File menu by keyboard (Alt+F) and waits until Wine has mapped it, an X
        popup that takes the keyboard once mapped; returns the popup's X windows."""
        self.main_window()
        d = self.desktop
        before = set(d.visible_windows())
        d.key("alt+f")
        return wait_until(lambda: [w for w in d.visible_windows()
                                   if w not in before and d.is_popup(w)],
                          "the File menu to open", TIMEOUT)

    def close_menu(self, popup, *keys):
        """Presses `keys` in the open menu and waits until it is gone."""
        self.desktop.key(*keys)
        wait_until(lambda: not set(popup) & set(self.desktop.visible_windows()),
                   "the File menu to close", TIMEOUT)

    def menu(self, letter):
        """Chooses an item of the File menu by keyboard: Alt+F, then its letter."""
        self.close_menu(self.open_menu(), letter)


class WineTestCase(ProgramTestCase):
    """One WineDesktop per class; the program in a fresh start-up folder per test."""

    screen = "1280x1024"
    dpi = 96

    @classmethod
    def setUpClass(cls):
        cls.exe = os.environ.get("TARNWICK_EXE", "")
        inspect = os.environ.get("TARNWICK_INSPECT", "")
        if not os.path.isfile(cls.exe) or not os.path.isfile(inspect):
            raise RuntimeError("TARNWICK_EXE and TARNWICK_INSPECT must name the built programs")
        cls.use_artifacts()
        cls.desktop = WineDesktop(cls.screen, cls.dpi)
        cls.addClassCleanup(cls.desktop.close)

    def launch(self, cwd=None, show=None, active=True, exe=None, env=None):
        """Starts the program (or another copy of it) and waits for its main window (to be
        active)."""
        program = WineProgram(self.desktop, exe or self.exe, cwd or self.startdir, self.workdir,
                              show, env)
        self.programs.append(program)
        program.main_window(active)
        return program

    def assertBecomes(self, program, name, field, expected):
        """Waits until a control's field (as the inspector reads it) has the expected
        value; fails with the value it still had at the deadline."""
        seen = []

        def matches():
            seen[:] = [program.control(name)[field]]
            return seen[0] == expected
        try:
            wait_until(matches, f"{name}'s {field} to be {expected!r}", TIMEOUT, interval=0.1)
        except TimeoutError:
            self.assertEqual(seen[0], expected, f"{name}'s {field}, at the deadline")

    def assertSecretOnClipboard(self, text):
        """The Windows clipboard holds exactly `text`, with the formats that keep it out of
        Windows' clipboard history, its cloud clipboard and clipboard monitors."""
        board = self.desktop.clipboard_formats()
        self.assertEqual(board["text"], text)
        self.assertIn("ExcludeClipboardContentFromMonitorProcessing", board["formats"])
        self.assertEqual(board["dwords"], {"CanIncludeInClipboardHistory": 0,
                                           "CanUploadToCloudClipboard": 0})

    def assertBoxCopies(self, box, text):
        """Ctrl+C in the open message box, and WM_COPY sent to it as Windows' own dialog
        loop sends it on Ctrl+C, each put `text` on the clipboard, marked as a secret."""
        for how, action in (("ctrl+c", lambda: self.desktop.key("ctrl+c")),
                            ("WM_COPY", lambda: self.desktop.send_copy(box["hwnd"]))):
            with self.subTest(how=how):
                self.desktop.copy_by(action)
                self.assertSecretOnClipboard(text)

    # actions shared by the tests

    def generate(self, program):
        """Presses "Generate new PW" with the mouse; checks the box and dismisses it;
        returns the password the box shows."""
        program.click("Button1")
        box = program.box()
        text = box["boxtext"]
        self.assertTrue(text.startswith("PW generated: "), text)
        self.assertEqual([b["text"] for b in box["children"] if b["class"] == "Button"], ["OK"])
        self.desktop.key("Return")
        program.wait_gone(box["hwnd"])
        return text[len("PW generated: "):]

    def set_length(self, program, text, paste=False):
        """Replaces the length field's text by typing it, or by pasting it."""
        program.click("SpinEdit1")
        self.desktop.key("ctrl+a")
        if paste:
            self.desktop.set_clipboard(text)
            self.desktop.key("ctrl+v")
        else:
            if text.startswith("-"):  # xdotool would take it for an option
                self.desktop.key("minus")
                text = text[1:]
            self.desktop.type(text)

    def z_path(self, *parts):
        """A Linux path as the program sees it under Wine: on drive Z:."""
        return "Z:" + os.path.join(*parts).replace("/", "\\")
