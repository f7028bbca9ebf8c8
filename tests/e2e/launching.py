"""Starting the program with more in its environment than DesktopTestCase.launch gives it."""

import os

from e2e import Program


def launch_with(test, **variables):
    """Like DesktopTestCase.launch, with these variables added to the program's environment."""
    env = test.desktop.env
    saved = dict(env)
    env.update(variables)
    try:
        program = Program(test.desktop, test.bin_path, test.startdir, test.workdir)
    finally:
        env.clear()
        env.update(saved)
    test.programs.append(program)
    program.main_window()
    return program


def launch_preloaded(test, **variables):
    """Starts the program with the test shim of tests/fault (TARNWICK_PRELOAD) preloaded."""
    path = os.environ.get("TARNWICK_PRELOAD", "")
    if not os.path.isfile(path):
        test.fail(f"TARNWICK_PRELOAD is not the shim library: {path!r}")
    return launch_with(test, LD_PRELOAD=path, **variables)
