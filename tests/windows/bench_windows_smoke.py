#!/usr/bin/env python3
"""Runs ./run bench-windows's measurement briefly: it must finish and write
well-formed figures for the panel, the floor and the one against the other.
Whether they meet their targets is the benchmark's business, not a test's.

    bench_windows_smoke.py BENCH_WINDOWS_PY ZIP FLOOR_EXE METER

Without Wine or the native reader it is skipped (77), except under CI=true,
where either missing is a broken set-up.
"""

import json
import math
import os
import subprocess
import sys
import tempfile

SKIPPED = 77
CADENCE = ["frames", "frames_not_whole", "frames_per_second", "mean_period_ms", "mean_period_error_percent",
           "jitter_p50_ms", "jitter_p99_ms", "jitter_max_ms", "drift_ms", "shortest_period_ms", "frames_missing",
           "min_idle_gap_ms"]
SENDER = ["cpu_per_frame_us", "main_thread_cpu_per_frame_us", "cpu_percent", "main_thread_cpu_percent", "threads",
          "wine_cpu_per_frame_us", "wine_processes"]
AGAINST = ["cpu_per_frame_ratio", "main_thread_cpu_per_frame_ratio", "jitter_p50_ratio", "jitter_p99_ratio",
           "jitter_p99_excess_ms", "jitter_max_ratio", "frames_missing_excess", "wine_cpu_per_frame_ratio"]
TABLE = ["the panel under Wine", "the floor under Wine", "panel against the floor under Wine", "all of Wine",
         "machine load"]


def missing(what):
    if os.environ.get("CI") == "true":
        print(f"FAIL: {what}, so bench-windows cannot be checked", file=sys.stderr)
        return 1
    print(f"SKIP: {what}")
    return SKIPPED


def number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool) and math.isfinite(value)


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
        failures += [f'no "{line}" in the table' for line in TABLE if line not in done.stdout]
        with open(figures_path) as figures_file:
            figures = json.load(figures_file)
    if not number(figures.get("machine_busy_cores")):
        failures.append("machine_busy_cores")
    wine = figures.get("wine", {})
    for sender in ("panel", "floor"):
        values = wine.get(sender, {})
        cadence = values.get("cadence", {})
        failures += [f"wine.{sender}.cadence.{key}" for key in CADENCE if not number(cadence.get(key))]
        failures += [f"wine.{sender}.{key}" for key in SENDER if not number(values.get(key))]
        if not cadence.get("frames", 0) > 0:
            failures.append(f"wine.{sender} sent no frames")
        for key in ("cpu_per_frame_us", "wine_cpu_per_frame_us"):
            if not values.get(key, 0) > 0:
                failures.append(f"wine.{sender}.{key} is not above 0")
    against = wine.get("against_floor", {})
    failures += [f"wine.against_floor.{key}" for key in AGAINST if not number(against.get(key))]
    if not against.get("cpu_per_frame_ratio", 0) > 0:
        failures.append("wine.against_floor.cpu_per_frame_ratio is not above 0")
    for failure in failures:
        print(f"FAIL: {failure}", file=sys.stderr)
    if failures:
        return 1
    print("PASS: bench-windows writes every figure")
    return 0


if __name__ == "__main__":
    sys.exit(main())
