"""Reading programs' accessibility trees through pyatspi, as a screen reader does.

    atspi.connect(display)        # once per process, before the programs start
    app = atspi.application(pid)  # the program's tree, once it is on the bus
    button = atspi.find(app, atspi.role.PUSH_BUTTON, "OK")

The AT-SPI library binds to one session bus for the life of the process, so a process
reads the trees of one Display only; connect() refuses a second one.
"""

import os
import warnings

from .display import wait_until

# pyatspi calls the deprecated Atspi entry points; that is its business, not ours.
warnings.filterwarnings("ignore", category=DeprecationWarning)
warnings.filterwarnings("ignore", category=ImportWarning)

TIMEOUT = 20.0

pyatspi = None  # the module, once connect() has run
role = None     # pyatspi's ROLE_* constants without the prefix: role.PUSH_BUTTON
state = None    # and the STATE_* ones: state.CHECKED
relation = None  # and the RELATION_* ones: relation.LABEL_FOR
_bus = None


class _Constants:
    def __init__(self, prefix):
        self._prefix = prefix

    def __getattr__(self, name):
        return getattr(pyatspi, self._prefix + name)


def available():
    """What is missing to read accessibility trees here (an empty list: nothing)."""
    missing = []
    try:
        import pyatspi as _  # noqa: F401
    except ImportError:
        missing.append("python3-pyatspi")
    if not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
        missing.append("at-spi2-core")
    return missing


def connect(display):
    """Binds this process to the display's session bus and switches accessibility on,
    as a screen reader does when it starts: toolkits then build their trees."""
    global pyatspi, role, state, relation, _bus
    address = display.env["DBUS_SESSION_BUS_ADDRESS"]
    if _bus is not None:
        if _bus != address:
            raise RuntimeError("this process already reads the accessibility bus of "
                               "another display")
        return
    # The library reads these when it first connects.
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
    os.environ["DISPLAY"] = display.env["DISPLAY"]
    os.environ["XDG_RUNTIME_DIR"] = display.env["XDG_RUNTIME_DIR"]
    os.environ.pop("AT_SPI_BUS_ADDRESS", None)
    import pyatspi as module
    from gi.repository import Gio, GLib

    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    for prop in ("IsEnabled", "ScreenReaderEnabled"):
        bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                      GLib.Variant("(ssv)", ("org.a11y.Status", prop, GLib.Variant("b", True))),
                      None, Gio.DBusCallFlags.NONE, -1, None)
    pyatspi, _bus = module, address
    role, state, relation = _Constants("ROLE_"), _Constants("STATE_"), _Constants("RELATION_")


def wait_for(what, probe, timeout=TIMEOUT):
    """wait_until for the accessibility tree: the library's events are handled between
    polls, and objects that vanish while windows open and close count as not there yet."""
    from gi.repository import GLib

    def poll():
        GLib.MainContext.default().iteration(False)
        try:
            return probe()
        except Exception:
            return None
    return wait_until(poll, what, timeout)


def application(pid, timeout=TIMEOUT):
    """The accessible application object of process `pid`, once it is on the bus."""
    def lookup():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == pid:
                return app
        return None

    app = wait_for(f"process {pid} on the accessibility bus", lookup, timeout)
    app.set_cache_mask(0)  # read every property afresh from the program
    return app


def children(node):
    return [c for c in (node.getChildAtIndex(i) for i in range(node.childCount))
            if c is not None]


def descendants(node):
    """`node` and everything below it, depth first."""
    yield node
    for child in children(node):
        yield from descendants(child)


def find_all(root, role_, name=None):
    return [n for n in descendants(root)
            if n.getRole() == role_ and (name is None or n.name == name)]


def find(root, role_, name=None):
    """The one descendant with this role (and name); fails when there is not exactly one."""
    found = find_all(root, role_, name)
    if len(found) != 1:
        raise AssertionError(f"expected one {pyatspi.Atspi.Role(role_).value_nick} named "
                             f"{name!r}, found {len(found)}")
    return found[0]


def first(root, role_, name=None):
    """The first descendant, depth first, with this role (and name), or None."""
    return next(iter(find_all(root, role_, name)), None)


def top_level(app, role_, name=None, timeout=TIMEOUT):
    """The program's window with this role (and name), once it is there."""
    return wait_for(f"a top-level {pyatspi.Atspi.Role(role_).value_nick} {name!r}",
                    lambda: next((w for w in children(app) if w.getRole() == role_
                                  and (name is None or w.name == name)), None), timeout)


def states(node):
    return set(node.getState().getStates())


def text_of(node):
    """The whole text of a text object."""
    return node.queryText().getText(0, -1)


def labels(node):
    """The names of the labels below `node`, in tree order."""
    return [n.name for n in descendants(node) if n.getRole() == pyatspi.ROLE_LABEL]


def center(node):
    """The middle of the object on the screen, (x, y)."""
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x + box.width // 2, box.y + box.height // 2


def do_action(node, *names):
    """Performs the first of the named actions that the object offers."""
    action = node.queryAction()
    offered = [action.getName(i) for i in range(action.nActions)]
    for i, name in enumerate(offered):
        if name in names:
            action.doAction(i)
            return
    raise AssertionError(f"{node.getRoleName()} {node.name!r} offers no {names}: {offered}")
