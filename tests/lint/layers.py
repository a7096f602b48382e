"""The folders stack one way: a source includes only its own folder's headers and those of the
folders listed before its own. Tests, benchmarks and tools stand above everything.

Usage: layers.py SOURCE_DIR"""

import os
import re
import subprocess
import sys

# Lowest first. A new folder of the program must be given its place here.
LAYERS = [
    "platform",
    "platform/dosfs",
    "platform/profile",
    "resources",
    "engine",
    "state",
    "settings",
    "shell",
    "mainwin",
    "program",
    "platform/qt/process",
    "platform/qt/modules",
    "platform/qt/windows",
    "platform/qt/controls",
    "platform/qt/dialogs",
    "platform/qt/prompts",
    "platform/qt",
    "controls",
    "app",
]
OUTSIDE = ("tests/", "bench/", "tools/")
INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    """The deepest listed folder holding path, or None."""
    folder = os.path.dirname(path)
    while folder:
        if folder in LAYERS:
            return folder
        folder = os.path.dirname(folder)
    return None


def main():
    root = sys.argv[1]
    sources = subprocess.run(["git", "ls-files", "*.c", "*.cpp", "*.h"], cwd=root, check=True,
                             capture_output=True, text=True).stdout.split()
    faults = []
    for source in sources:
        if source.startswith(OUTSIDE):
            continue
        own = layer_of(source)
        if own is None:
            faults.append(f"{source}: its folder has no place in the layers of {__file__}")
            continue
        with open(os.path.join(root, source), errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match or not os.path.exists(os.path.join(root, match.group(1))):
                    continue
                target = layer_of(match.group(1))
                if target is None or LAYERS.index(target) > LAYERS.index(own):
                    faults.append(f"{source}:{number}: {own} includes {match.group(1)}, "
                                  f"which stands above it")
    for fault in faults:
        print(fault)
    print(f"{len(sources)} sources checked, {len(faults)} upward includes")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
