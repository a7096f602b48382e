"""Scenarios on an installed program: staged with DESTDIR and moved, or unpacked from the .deb.

Both start the installed program from a working directory that has nothing to do with the tree,
with a stray help file and a stray control module in it, and go through the intro, the help
window, a re-stamp and Exit.
"""

import configparser
import os
import re
import subprocess

from harness import Failure, expect, step
from program import FILE_DIALOG_TITLE, local_epoch

APP_ID = "org.example.quillmere.Zarvelin"
HELP_TITLE = r"^ZARVELIN Help: Contents$"


def run_checked(argv, **kwargs):
    result = subprocess.run(argv, capture_output=True, text=True, timeout=120, **kwargs)
    if result.returncode != 0:
        raise Failure(f"{' '.join(argv)} failed ({result.returncode}): {result.stderr.strip()}")
    return result.stdout


def elf_files(tree):
    for directory, _, files in os.walk(tree):
        for name in files:
            path = os.path.join(directory, name)
            with open(path, "rb") as f:
                if f.read(4) == b"\x7fELF":
                    yield path


def expect_relative_run_paths(tree, build_dir):
    """No installed file may reach into the build tree or any other fixed place for a library."""
    found = 0
    for path in elf_files(tree):
        found += 1
        dynamic = run_checked(["readelf", "-d", path])
        for kind, value in re.findall(r"\((RPATH|RUNPATH)\)\s+Library \w+: \[(.*)\]", dynamic):
            step(f"{os.path.relpath(path, tree)}: {kind} {value}")
            expect(kind == "RUNPATH", f"{path} has an old-style RPATH {value}")
            for entry in value.split(":"):
                expect(entry.startswith("$ORIGIN"), f"{path} has the run path entry {entry}")
            expect(build_dir not in value, f"{path} reaches into the build tree: {value}")
    expect(found >= 3, f"only {found} ELF files in {tree}")


def desktop_window_class(tree):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(os.path.join(tree, "share", "applications", f"{APP_ID}.desktop"))
    return entry.get("Desktop Entry", "StartupWMClass")


def plant_strays(workdir):
    """What must never stand in for the installed files: a help file and a broken module."""
    with open(os.path.join(workdir, "zarvelin.hlp"), "w") as f:
        f.write("<html><head><title>Stray help</title></head><body>stray</body></html>")
    with open(os.path.join(workdir, "libbwcc.so"), "w") as f:
        f.write("not a module")


def use_installed_program(w, tree):
    program = os.path.join(tree, "bin", "zarvelin")
    target = os.path.join(w.root, "data", "report.txt")
    os.makedirs(os.path.dirname(target))
    with open(target, "w") as f:
        f.write("data\n")
    plant_strays(w.workdir)

    run, main = w.open_main(w.start(program=program))
    wm_class = w.x.property_text(main.window, "WM_CLASS")
    step(wm_class.strip())
    wanted = desktop_window_class(tree)
    expect(re.search(rf'"{re.escape(wanted)}"\s*$', wm_class),
           f"the window class is {wm_class.strip()}, the desktop entry says {wanted}")

    w.x.key("F1")
    w.x.wait_window(HELP_TITLE)
    w.x.activate(main.window)

    main.click_file_box()
    w.choose_in_file_dialog(FILE_DIALOG_TITLE, target, main)
    w.enter_stamp(main, "2001/02/03", "04:05:06")
    w.x.key("Return")
    w.wait_mtime(target, local_epoch(2001, 2, 3, 4, 5, 6))
    main.click_exit()
    expect(run.wait_exit() == 0, "Exit did not end the program with status 0")
    expect(os.path.isfile(w.ini_path()), "Exit wrote no ZARVELIN.INI in the working directory")


def installed_tree(w):
    """cmake --install into a staging folder, the tree moved elsewhere, started from a third place."""
    options = w.options
    expect(options.cmake and options.build_dir, "--cmake and --build-dir are needed")
    stage = w.make_dir("stage")
    run_checked([options.cmake, "--install", options.build_dir, "--prefix", "/usr"],
                env={**os.environ, "DESTDIR": stage})
    moved = os.path.join(w.make_dir("elsewhere"), "zarvelin")
    os.rename(os.path.join(stage, "usr"), moved)
    expect_relative_run_paths(moved, os.path.realpath(options.build_dir))
    use_installed_program(w, moved)


def packaged_program(w):
    """The program as the Debian package unpacks it, started from an unrelated directory."""
    package = w.options.package
    expect(package and os.path.isfile(package), f"no package at {package}")
    unpacked = w.make_dir("unpacked")
    run_checked(["dpkg-deb", "-x", package, unpacked])
    tree = os.path.join(unpacked, "usr")
    expect_relative_run_paths(tree, os.path.realpath(w.options.build_dir))
    use_installed_program(w, tree)


SCENARIOS = (installed_tree, packaged_program)
