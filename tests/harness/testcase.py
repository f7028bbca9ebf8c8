"""A test case that runs programs on a private desktop, whichever program it drives.

A subclass's setUpClass sets `desktop` (a harness.program.Desktop) and calls
`use_artifacts()`; each test gets a fresh work folder with a start-up folder in it, and
a failing test leaves a screenshot and the output of the programs it started.

Environment:
  TARNWICK_E2E_ARTIFACTS   where screenshots of failed tests go (default: a temp folder)
"""

import os
import tempfile
import unittest


class ProgramTestCase(unittest.TestCase):
    desktop = None

    @classmethod
    def use_artifacts(cls):
        cls.artifacts = os.environ.get("TARNWICK_E2E_ARTIFACTS") or tempfile.gettempdir()
        os.makedirs(cls.artifacts, exist_ok=True)

    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="test-", dir=self.desktop.display.tmp)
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
                log = program.output().strip()
                if log:
                    print(f"program output:\n{log}")
        for program in self.programs:
            program.stop()
