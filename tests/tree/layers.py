#!/usr/bin/env python3
"""Holds each folder of the tree to its layer, by the #include lines of its
tracked C++ files: a newcomer's shortcut across a layer fails here first.

Usage: layers.py SOURCE_DIR. Exits 77 where git or the checkout is missing."""

import re
import shutil
import subprocess
import sys
from pathlib import Path

# The project folders each folder's files may include, and whether Qt.
LAYERS = {
    "core": ({"core"}, False),
    "link": ({"core", "link"}, True),
    "pty": ({"pty"}, True),
    "icons": ({"icons"}, True),
    "ui": ({"core", "link", "icons", "ui"}, True),
    "app": ({"core", "link", "ui", "app"}, True),
    "board": ({"core", "icons", "board"}, True),
    "demo": ({"core", "link", "ui", "board", "pty", "demo"}, True),
    "bench": ({"core", "link", "ui", "app", "pty", "bench"}, True),
    "tests": ({"core", "link", "icons", "ui", "app", "board", "pty", "demo", "bench", "tests"}, True),
}

INCLUDE = re.compile(r'\s*#\s*include\s*([<"])([^>"]+)[>"]')
# Qt's headers: <QtCore/...>, <QObject>, <qpa/...>, <qglobal.h>; the
# standard library's are lower case without .h (<queue>).
QT_HEADER = re.compile(r"(Qt\w*|Q[A-Z]\w*|qpa)(/|$)|q\w+\.h$")


def tracked(root):
    listed = subprocess.run(["git", "-C", str(root), "ls-files", "-z", "*.cpp", "*.h"],
                            capture_output=True, text=True)
    if listed.returncode != 0:
        return None
    return [name for name in listed.stdout.split("\0") if name]


def problems(root, name, homes):
    folder = name.split("/")[0] if "/" in name else ""
    if folder not in LAYERS:
        return [f"{name}: in no layer; give its folder one in {Path(__file__).name}"]
    allowed, qt = LAYERS[folder]
    found = []
    for number, line in enumerate((root / name).read_text(errors="replace").splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        quoted, header = match.group(1) == '"', match.group(2)
        where = f"{name}:{number}: {line.strip()}"
        if quoted:
            # "core/PanelState.h" names its folder; a bare "Pty.h" comes from
            # an include path, so from wherever the tree holds that file. What
            # the tree does not hold is generated (a .moc).
            tops = {header.split("/")[0]} if "/" in header else homes.get(header, set())
            if tops and not tops & allowed:
                found.append(f"{where}: {folder}/ may not include {'/ or '.join(sorted(tops))}/")
        elif QT_HEADER.match(header) and not qt:
            found.append(f"{where}: {folder}/ includes no Qt")
    return found


def main():
    root = Path(sys.argv[1]).resolve()
    names = tracked(root) if shutil.which("git") else None
    if names is None:
        print("no git checkout to read the tracked files of: not checked")
        return 77
    homes = {}
    for name in names:
        homes.setdefault(Path(name).name, set()).add(name.split("/")[0])
    found = [problem for name in names for problem in problems(root, name, homes)]
    for problem in found:
        print(problem)
    print(f"{len(names)} files, {len(found)} includes across their layer")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
