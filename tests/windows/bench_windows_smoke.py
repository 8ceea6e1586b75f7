#!/usr/bin/env python3
"""Runs ./run bench-windows's measurement briefly: it must finish and write
well-formed figures for the panel, the floor and the one against the other,
the same in its table as in its JSON.
Whether they meet their targets is the benchmark's business, not a test's.

    bench_windows_smoke.py BENCH_WINDOWS_PY ZIP FLOOR_EXE METER

Without Wine or the native reader it is skipped (77), except under CI=true,
where either missing is a broken set-up.
"""

import json
import math
import os
import re
import subprocess
import sys
import tempfile

SKIPPED = 77
# Each row of the table ends with its figure's place in the JSON.
ROW_KEY = re.compile(r"\[([a-z0-9_.]+)\]$", re.MULTILINE)


def missing(what):
    if os.environ.get("CI") == "true":
        print(f"FAIL: {what}, so bench-windows cannot be checked", file=sys.stderr)
        return 1
    print(f"SKIP: {what}")
    return SKIPPED


def number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool) and math.isfinite(value)


def flatten(figures, prefix=""):
    """Every value under figures by its dotted path."""
    values = {}
    for key, value in figures.items():
        if isinstance(value, dict):
            values.update(flatten(value, f"{prefix}{key}."))
        else:
            values[prefix + key] = value
    return values


def main():
    script, zip_path, floor, meter = sys.argv[1:5]
    if not os.access("/usr/lib/wine/wine64", os.X_OK):
        return missing("no Wine at /usr/lib/wine/wine64")
    if not meter or not os.access(meter, os.X_OK):
        return missing(f"no native quintrel-bench-wine at '{meter}'")
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        figures_path = os.path.join(scratch, "figures.json")
        done = subprocess.run([sys.executable, script, zip_path, floor, meter, "--seconds", "2",
                               "--json", figures_path], capture_output=True, text=True, timeout=540)
        print(done.stdout)
        print(done.stderr[-4000:], file=sys.stderr)
        if done.returncode != 0:
            print(f"FAIL: bench-windows ended with {done.returncode}", file=sys.stderr)
            return 1
        shown = set(ROW_KEY.findall(done.stdout))
        with open(figures_path) as figures_file:
            values = flatten(json.load(figures_file))
    failures += [f"{key} is in the table, not in the JSON" for key in sorted(shown - set(values))]
    # A spread's row stands for its least and most as well.
    failures += [f"{key} is in the JSON, not in the table" for key in sorted(values)
                 if key not in shown and re.sub(r"_(min|max)$", "", key) not in shown]
    failures += [f"{key} is not a finite number" for key, value in sorted(values.items())
                 if not isinstance(value, str) and not number(value)]
    for key in ("wine.panel.cadence.frames", "wine.floor.cadence.frames", "wine.panel.cpu_per_frame_us",
                "wine.floor.cpu_per_frame_us", "wine.panel.wine_cpu_per_frame_us", "wine.floor.wine_cpu_per_frame_us",
                "wine.against_floor.cpu_per_frame_ratio"):
        if not values.get(key, 0) > 0:
            failures.append(f"{key} is not above 0")
    for failure in failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    if failures:
        return 1
    print("PASS: bench-windows writes every figure")
    return 0


if __name__ == "__main__":
    sys.exit(main())
