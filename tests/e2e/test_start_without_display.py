"""A start with no display the program can use ends with code 1 and one line saying why,
not with Qt's abort."""

import os
import shutil
import socket
import subprocess
import tempfile
import unittest

BIN = os.environ.get("TARNWICK_BIN", "")


def qt_platform_plugins():
    out = subprocess.run(["qtpaths6", "--query", "QT_INSTALL_PLUGINS"], capture_output=True,
                         text=True, check=True)
    return os.path.join(out.stdout.strip(), "platforms")


class StartWithoutDisplayTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tarnwick-nodisplay-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        self.runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(self.runtime, 0o700)

    def socket_at(self, name, listening):
        """A Unix socket in the runtime folder: one that accepts connections, as a
        compositor's does, or one that refuses them, as a crashed compositor's leftover."""
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(sock.close)
        sock.bind(os.path.join(self.runtime, name))
        if listening:
            sock.listen(4)

    def without_wayland_plugin(self, command):
        """`command` in a mount namespace where Qt's platform plugin folder holds every
        plugin but Wayland's, as on a system without qt6-wayland."""
        platforms = qt_platform_plugins()
        folder = os.path.join(self.tmp, "platforms")
        os.mkdir(folder)
        for name in os.listdir(platforms):
            if not name.startswith("libqwayland"):
                shutil.copy(os.path.join(platforms, name), folder)
        user = [] if os.geteuid() == 0 else ["--map-root-user"]
        script = 'mount --bind "$0" "$1" && shift && exec "$@"'
        return ["unshare", "--mount", *user, "sh", "-c", script, folder, platforms, *command]

    def run_program(self, env, command=None):
        base = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.tmp,
                "XDG_RUNTIME_DIR": self.runtime, "LANG": "C.UTF-8"}
        return subprocess.run(command or [BIN], env=dict(base, **env), cwd=self.tmp,
                              capture_output=True, text=True, timeout=60)

    def test_no_usable_display_ends_with_code_1_and_a_reason(self):
        cases = [
            ("no display at all", {}, False, "no display"),
            ("a Wayland socket that does not answer, no DISPLAY",
             {"WAYLAND_DISPLAY": "wayland-dead"}, False, '"wayland-dead" does not answer'),
            ("a Wayland session without Qt's Wayland plugin",
             {"WAYLAND_DISPLAY": "wayland-live", "XDG_SESSION_TYPE": "wayland"}, True,
             "qt6-wayland"),
        ]
        self.socket_at("wayland-dead", listening=False)
        self.socket_at("wayland-live", listening=True)
        for what, env, hide_plugin, reason in cases:
            with self.subTest(what):
                command = self.without_wayland_plugin([BIN]) if hide_plugin else None
                out = self.run_program(env, command)
                self.assertEqual(out.returncode, 1, out.stderr)
                lines = out.stderr.splitlines()
                self.assertEqual(len(lines), 1, out.stderr)
                self.assertTrue(lines[0].startswith("tarnwick: cannot open a window: "), lines)
                self.assertIn(reason, lines[0])
                self.assertEqual(out.stdout, "")


if __name__ == "__main__":
    unittest.main()
