"""Starting the program with the test shim of tests/fault preloaded (TARNWICK_PRELOAD)."""

import os

from e2e import Program


def preload_path(test):
    path = os.environ.get("TARNWICK_PRELOAD", "")
    if not os.path.isfile(path):
        test.fail(f"TARNWICK_PRELOAD is not the shim library: {path!r}")
    return path


def launch_preloaded(test, **variables):
    """Like DesktopTestCase.launch, with the shim and its variables in the environment."""
    env = test.desktop.env
    saved = dict(env)
    env.update(LD_PRELOAD=preload_path(test), **variables)
    try:
        program = Program(test.desktop, test.bin_path, test.startdir, test.workdir)
    finally:
        env.clear()
        env.update(saved)
    test.programs.append(program)
    program.main_window()
    return program
