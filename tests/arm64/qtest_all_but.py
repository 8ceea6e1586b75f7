#!/usr/bin/env python3
"""Runs every test function of a QtTest program but those named.

    qtest_all_but.py FUNCTION... -- PROGRAM
"""

import os
import subprocess
import sys


def main():
    split = sys.argv.index("--")
    left_out = set(sys.argv[1:split])
    program = sys.argv[split + 1]
    listed = subprocess.run([program, "-functions"], capture_output=True, text=True, check=True).stdout.split()
    functions = [name.removesuffix("()") for name in listed]
    missing = left_out.difference(functions)
    if missing:
        print("no such test function: " + ", ".join(sorted(missing)), file=sys.stderr)
        return 1
    os.execv(program, [program] + [name for name in functions if name not in left_out])


if __name__ == "__main__":
    sys.exit(main())
