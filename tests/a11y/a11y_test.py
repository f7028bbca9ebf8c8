#!/usr/bin/python3
"""Drives the real program the way a screen reader does: through the AT-SPI tree.

Usage: a11y_test.py PROGRAM

Starts its own session bus (dbus-run-session), its own X server (Xvfb) and the program in
an empty folder, switches the desktop's accessibility on as a screen reader would, and
checks the names, states and texts that the program exposes, pressing buttons and menu
items through their accessible actions only.

Exits 77 (skipped) when AT-SPI, D-Bus or Xvfb is not installed, unless
TARNWICK_A11Y_REQUIRED=1 is set, in which case a missing tool is a failure.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

# pyatspi calls the deprecated Atspi entry points; that is its business, not ours.
warnings.filterwarnings("ignore", category=DeprecationWarning)
warnings.filterwarnings("ignore", category=ImportWarning)

try:
    import pyatspi
    from gi.repository import Gio, GLib
except ImportError:  # reported by missing_tools()
    pyatspi = None

SKIPPED = 77
INSIDE_SESSION = "TARNWICK_A11Y_SESSION"
TIMEOUT = 20.0

PROGRAM = None

WINDOW_TITLE = "Tarnwick 2017"
LENGTH_NAME = "Digits for PW"
PASSWORD_NAME = "Password"
GENERATE_NAME = "Generate new PW"
# The caption's ampersand marks the access key and is not part of what is shown or read.
SPECIAL_NAME = "Include some special characters, #,$,%,,(,),@,*,?m!,etc."
ALPHANUMERIC = set("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
SPECIALS = set("!#$%&()=~@*+-_/?<>")


def missing_tools():
    missing = [tool for tool in ("dbus-run-session", "Xvfb") if shutil.which(tool) is None]
    if pyatspi is None:
        missing.append("python3-pyatspi")
    if not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
        missing.append("at-spi2-core")
    return missing


def enter_own_session(argv):
    """Re-runs this script inside a private session bus, or skips when tools are missing."""
    missing = missing_tools()
    if missing:
        print("accessibility test needs: " + ", ".join(missing), file=sys.stderr)
        sys.exit(1 if os.environ.get("TARNWICK_A11Y_REQUIRED") == "1" else SKIPPED)
    # The accessibility bus puts its socket in the runtime folder: a private one keeps
    # runs side by side (and a desktop session on the same machine) apart.
    runtime = tempfile.mkdtemp(prefix="tarnwick-a11y-run-")
    env = dict(os.environ, **{INSIDE_SESSION: "1", "XDG_RUNTIME_DIR": runtime})
    for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    script = os.path.abspath(__file__)
    session = subprocess.run(["dbus-run-session", "--", sys.executable, script] + argv, env=env)
    shutil.rmtree(runtime, ignore_errors=True)
    sys.exit(session.returncode)


# Everything below runs inside the private session.


def wait_for(what, probe, timeout=TIMEOUT):
    """Polls `probe` until it returns something true; fails the test after `timeout`."""
    deadline = time.monotonic() + timeout
    while True:
        GLib.MainContext.default().iteration(False)
        try:
            result = probe()
        except Exception:  # objects vanish while windows open and close
            result = None
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def descendants(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from descendants(child)


def states(node):
    state = node.getState()
    return {s for s in state.getStates()}


def text_of(node):
    return node.queryText().getText(0, -1)


def do_action(node, *names):
    action = node.queryAction()
    available = [action.getName(i) for i in range(action.nActions)]
    for i, name in enumerate(available):
        if name in names:
            action.doAction(i)
            return
    raise AssertionError(f"{node.getRoleName()} {node.name!r} offers no {names}: {available}")


class X11Display:
    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


def switch_accessibility_on():
    """What a screen reader does when it starts: the toolkits then build their trees."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    for prop in ("IsEnabled", "ScreenReaderEnabled"):
        bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                      GLib.Variant("(ssv)", ("org.a11y.Status", prop, GLib.Variant("b", True))),
                      None, Gio.DBusCallFlags.NONE, -1, None)


class RunningProgram:
    def __init__(self, display, folder):
        env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
        env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=folder)
        self.process = subprocess.Popen([PROGRAM], cwd=folder, env=env,
                                        stdin=subprocess.DEVNULL)

    def attach(self):
        """Waits until the program's window is on the accessibility bus."""
        def application():
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == self.process.pid:
                    return app
            return None

        self.app = wait_for("the program on the accessibility bus", application)
        self.app.set_cache_mask(0)  # read every property afresh from the program
        self.window = wait_for(
            f"the window {WINDOW_TITLE!r}",
            lambda: next((w for w in self.children(self.app) if w.name == WINDOW_TITLE), None))

    @staticmethod
    def children(node):
        return [node.getChildAtIndex(i) for i in range(node.childCount)]

    def find(self, role, name, root=None):
        found = [n for n in descendants(root or self.window)
                 if n.getRole() == role and n.name == name]
        if len(found) != 1:
            raise AssertionError(f"expected one {role} named {name!r}, "
                                 f"found {len(found)}")
        return found[0]

    def box(self):
        """The message box, once it is open."""
        def probe():
            return next((w for w in self.children(self.app)
                         if w.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG)), None)

        return wait_for("the message box", probe)

    def generate(self):
        """Presses Generate; returns the password the message box reports, after OK."""
        do_action(self.find(pyatspi.ROLE_PUSH_BUTTON, GENERATE_NAME), "Press")
        box = self.box()
        prefix = "PW generated: "
        message = wait_for("the message in the box", lambda: next(
            (n.name for n in descendants(box)
             if n.getRole() == pyatspi.ROLE_LABEL and n.name.startswith(prefix)), None))
        title = box.name
        do_action(self.find(pyatspi.ROLE_PUSH_BUTTON, "OK", root=box), "Press")
        wait_for("the message box to close", lambda: all(
            w.getRole() not in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG)
            for w in self.children(self.app)))
        return title, message[len(prefix):]

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class AccessibilityTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = X11Display()
        switch_accessibility_on()

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="tarnwick-a11y-")
        self.addCleanup(folder.cleanup)
        self.program = RunningProgram(self.display.name, folder.name)
        self.addCleanup(self.program.close)
        self.program.attach()

    def test_controls_bear_their_names(self):
        p = self.program
        length = p.find(pyatspi.ROLE_SPIN_BUTTON, LENGTH_NAME)
        password = p.find(pyatspi.ROLE_TEXT, PASSWORD_NAME)
        p.find(pyatspi.ROLE_PUSH_BUTTON, GENERATE_NAME)
        special = p.find(pyatspi.ROLE_CHECK_BOX, SPECIAL_NAME)

        self.assertEqual(text_of(length), "8")
        self.assertIn(pyatspi.STATE_FOCUSABLE, states(length))
        self.assertNotIn(pyatspi.STATE_READ_ONLY, states(length))
        self.assertEqual(text_of(password), "")
        self.assertIn(pyatspi.STATE_READ_ONLY, states(password))
        self.assertNotIn(pyatspi.STATE_CHECKED, states(special))

        # The label names the field that holds the length editor.
        label = p.find(pyatspi.ROLE_LABEL, LENGTH_NAME)
        targets = [t for r in label.getRelationSet()
                   if r.getRelationType() == pyatspi.RELATION_LABEL_FOR
                   for t in (r.getTarget(i) for i in range(r.getNTargets()))]
        self.assertTrue(any(length in list(descendants(t)) for t in targets),
                        "the label 'Digits for PW' is not the label of the length field")

        # Nothing a user can reach is left without a name, menus included.
        controls = {pyatspi.ROLE_TEXT, pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX,
                    pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_MENU}
        unnamed = [n.getRoleName() for n in descendants(p.window)
                   if (n.getRole() in controls or pyatspi.STATE_FOCUSABLE in states(n))
                   and not n.name]
        self.assertEqual(unnamed, [])
        menu_items = [n.name for n in descendants(p.window)
                      if n.getRole() == pyatspi.ROLE_MENU_ITEM]
        self.assertEqual(menu_items, ["File", "Save Password", "Exit"])

    def test_field_exposes_the_generated_password(self):
        p = self.program
        password = p.find(pyatspi.ROLE_TEXT, PASSWORD_NAME)
        seen = []
        for _ in range(2):
            title, reported = p.generate()
            self.assertEqual(title, "tarnwick")  # the box is named after the program
            self.assertEqual(len(reported), 8)
            self.assertLessEqual(set(reported), ALPHANUMERIC)
            self.assertEqual(text_of(password), reported)
            # The field keeps its name: the password is its text, not its name.
            self.assertEqual(password.name, PASSWORD_NAME)
            seen.append(reported)
        self.assertNotEqual(seen[0], seen[1])

    def test_length_field_is_a_spin_button_with_its_value_and_range(self):
        p = self.program
        length = p.find(pyatspi.ROLE_SPIN_BUTTON, LENGTH_NAME)
        value = length.queryValue()
        self.assertEqual((value.currentValue, value.minimumValue, value.maximumValue),
                         (8, 2, 100))
        # The value follows the text, whichever way it changes.
        length.queryEditableText().setTextContents("42")
        wait_for("the typed length", lambda: length.queryValue().currentValue == 42)
        self.assertEqual(text_of(length), "42")
        do_action(p.find(pyatspi.ROLE_PUSH_BUTTON, "Up"), "Press")
        wait_for("the stepped length", lambda: length.queryValue().currentValue == 43)
        # A screen reader may set the value; it stays within the range.
        length.queryValue().currentValue = 500
        wait_for("the set length", lambda: text_of(length) == "100")
        self.assertEqual(length.queryValue().currentValue, 100)

    def test_length_and_check_box_work_through_the_accessibility_layer(self):
        p = self.program
        length = p.find(pyatspi.ROLE_SPIN_BUTTON, LENGTH_NAME)
        length.queryEditableText().setTextContents("60")
        wait_for("the new length", lambda: text_of(length) == "60")
        special = p.find(pyatspi.ROLE_CHECK_BOX, SPECIAL_NAME)
        do_action(special, "Toggle", "Press")
        wait_for("the check box to be checked", lambda: pyatspi.STATE_CHECKED in states(special))

        passwords = [p.generate()[1] for _ in range(3)]
        for password in passwords:
            self.assertEqual(len(password), 60)
            self.assertLessEqual(set(password), ALPHANUMERIC | SPECIALS)
        # 180 characters from the full alphabet without a single special one: p < 1e-20.
        self.assertTrue(set("".join(passwords)) & SPECIALS)

    def test_exit_menu_item_ends_the_program(self):
        p = self.program
        exit_item = p.find(pyatspi.ROLE_MENU_ITEM, "Exit")
        try:
            do_action(exit_item, "Press")
        except Exception:
            pass  # the program may end before it answers the call
        self.assertEqual(p.process.wait(timeout=TIMEOUT), 0)


def main():
    global PROGRAM
    args = sys.argv[1:]
    if len(args) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    if os.environ.get(INSIDE_SESSION) != "1":
        enter_own_session(args)
    PROGRAM = os.path.abspath(shutil.which(args[0]) or args[0])
    # warnings=False keeps the filters above instead of unittest's defaults.
    result = unittest.main(argv=[sys.argv[0], "-v"], exit=False, warnings=False).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
