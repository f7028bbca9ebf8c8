"""Fails unless every compile command of a build carries the given flags.

  check-flags.py BUILD_FOLDER FLAG...

Reads BUILD_FOLDER/compile_commands.json, C and C++ sources only (not resource scripts).
"-D_FORTIFY_SOURCE=2" also needs optimisation (-O2, -O3 or -Os), without which it does
nothing.
"""

import json
import os
import shlex
import sys


def main(build, wanted):
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        commands = json.load(f)
    commands = [c for c in commands if c["file"].endswith((".c", ".cc", ".cpp"))]
    problems = [] if commands else ["no compile commands"]
    for entry in commands:
        args = shlex.split(entry["command"])
        missing = [flag for flag in wanted if flag not in args]
        if "-D_FORTIFY_SOURCE=2" in wanted and not {"-O2", "-O3", "-Os"} & set(args):
            missing.append("optimisation (for _FORTIFY_SOURCE)")
        if missing:
            problems.append(f"{entry['file']}: no {', '.join(missing)}")
    for problem in problems:
        print("check-flags: " + problem, file=sys.stderr)
    if problems:
        return 1
    print(f"check-flags: {' '.join(wanted)} in all {len(commands)} compile commands")
    return 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2:]))
