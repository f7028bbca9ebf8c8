"""The Wine runner (scripts/wine-run.sh) with a stand-in for Wine: which runs it calls a
failure of Wine itself, which a test result, and which it runs once more."""

import os
import subprocess
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RUNNER = os.path.join(ROOT, "scripts", "wine-run.sh")


def run_with(script):
    """Runs the runner on a test program, with a stand-in Wine that runs the bash `script`;
    returns the runner's process and how often the stand-in ran."""
    with tempfile.TemporaryDirectory() as tmp:
        wine = os.path.join(tmp, "wine")
        runs = os.path.join(tmp, "runs")
        with open(wine, "w") as f:
            f.write(f"#!/bin/bash\necho run >>{runs}\nruns=$(wc -l <{runs})\n{script}\n")
        os.chmod(wine, 0o755)
        proc = subprocess.run(["bash", RUNNER, "tests.exe", "--gtest_brief=1"],
                              env=dict(os.environ, TARNWICK_WINE=wine, TARNWICK_WINE_TIMEOUT="2"),
                              capture_output=True, text=True, timeout=60)
        with open(runs) as f:
            return proc, len(f.readlines())


class WineRunner(unittest.TestCase):
    def test_wine_failures_are_named_and_run_once_more_and_test_results_pass_through(self):
        passed = "echo '[==========] 1 test ran.'; echo '[  PASSED  ] 1 test.'"
        cases = [
            # what the stand-in does, the runner's exit code, runs, a Wine failure
            ("tests pass", passed, 0, 1, False),
            ("a test fails", "echo '[ RUN      ] A.b'; echo '[  FAILED  ] A.b'; exit 1", 1, 1,
             False),
            ("the test list", "printf 'A.\\n  b\\n'", 0, 1, False),
            ("the loader ends at once", "exit 53", 53, 2, True),
            ("the server fails", "echo 'wine: could not connect to the server' >&2; exit 1",
             1, 2, True),
            ("a crash before the tests, with no word of Wine's", "kill -SEGV $$", 139, 1,
             False),
            ("Wine fails once only", f"[ $runs -gt 1 ] || exit 53; {passed}", 0, 2, True),
            ("a test hangs once, as on a server that died",
             f"echo '[ RUN      ] A.b'; [ $runs -gt 1 ] || sleep 30; {passed}", 0, 2, True),
        ]
        for name, script, code, runs, wine_failure in cases:
            with self.subTest(name):
                proc, ran = run_with(script)
                self.assertEqual(proc.returncode, code, proc.stderr)
                self.assertEqual(ran, runs)
                self.assertEqual("WINE FAILURE" in proc.stderr, wine_failure, proc.stderr)
                if wine_failure:
                    self.assertIn("running tests.exe once more", proc.stderr)


if __name__ == "__main__":
    unittest.main()
