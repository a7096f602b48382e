"""Scenarios of how the program is started: its command line, a display that cannot be opened,
the desktop entry and where each kind of start keeps the settings file."""

import configparser
import os
import re
import shutil
import stat
import subprocess
import time

from harness import Failure, expect, step, wait_until
from installed import APP_ID, run_checked
from program import DIRECTORY_DIALOG_TITLE, FILE_DIALOG_TITLE, INTRO_TITLE, MAIN_TITLE, MainDialog

WITHOUT_DISPLAY = ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM")


def bare_env(w, **extra):
    env = {k: v for k, v in os.environ.items() if k not in WITHOUT_DISPLAY}
    env.update(HOME=w.home, XDG_CONFIG_HOME=os.path.join(w.home, ".config"),
               XDG_RUNTIME_DIR=w.runtime_dir)
    env.update(extra)
    return env


def run_program(w, args, env, timeout=30):
    step(f"zarvelin {' '.join(args)}")
    return subprocess.run([w.program, *args], cwd=w.workdir, env=env, capture_output=True,
                          text=True, timeout=timeout)


def files_under(top):
    """Every file and link below top, as paths relative to it."""
    found = set()
    for directory, _, names in os.walk(top):
        for name in names:
            found.add(os.path.relpath(os.path.join(directory, name), top))
    return found


MAN_PAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging",
                        "zarvelin.1")


def usage_options(usage):
    """The program's own options that the usage lists, one per line of its option table."""
    return {option for line in usage.splitlines() if line.startswith("  -")
            for option in re.findall(r"(?<![\w-])--?[a-z][a-z-]*", line.split("  ")[1])}


def man_page_options():
    """The options the man page's OPTIONS section names in its tagged paragraphs."""
    with open(MAN_PAGE) as page:
        text = page.read()
    section = text.split(".SH OPTIONS", 1)[1].split(".SH ", 1)[0]
    tags = re.findall(r"^\.TP\n(.*)$", section, re.M)
    return {option.replace("\\-", "-") for tag in tags
            for option in re.findall(r"(?:\\-)+[a-z][a-z\\-]*", tag)}


def command_line(w):
    """-h/--help and -v/--version answer on standard output without a display, and the usage
    lists every option of the program's, as the man page does; a display that cannot be opened
    is one line and status 1; Qt's -platform still chooses the platform."""
    env = bare_env(w)
    with open(os.path.join(w.options.build_dir, "CMakeCache.txt")) as cache:
        version = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", cache.read(), re.M).group(1)
    usages = []
    for args in (["--help"], ["-h"], ["--version", "-style", "fusion"], ["-v"],
                 ["-reverse", "--help", "x"], ["-h", "--version"]):
        result = run_program(w, args, env)
        expect(result.returncode == 0, f"{args}: exit status {result.returncode}")
        expect(result.stderr == "", f"{args}: standard error said {result.stderr!r}")
        first = next(a for a in args if a in ("-h", "--help", "-v", "--version"))
        if first in ("-h", "--help"):
            expect(result.stdout.startswith("Usage: zarvelin"), f"{args}: {result.stdout!r}")
            expect(len(result.stdout.splitlines()) < 20, "the usage is not short")
            usages.append(result.stdout)
        else:
            expect(result.stdout == f"zarvelin {version}\n",
                   f"{args}: standard output was {result.stdout!r}, the version is {version}")
    expect(len(set(usages)) == 1, "-h and --help print different texts")
    listed = usage_options(usages[0])
    step(f"the usage lists {sorted(listed)}")
    wanted = {"-h", "--help", "-v", "--version", "--desktop-entry"}
    expect(listed == wanted, f"the usage lists {sorted(listed)}, not {sorted(wanted)}")
    documented = man_page_options()
    expect(documented == wanted, f"the man page lists {sorted(documented)}, not {sorted(wanted)}")

    # No X server answers on :399, and no compositor on the stale Wayland socket.
    stale = os.path.join(w.runtime_dir, "wayland-stale")
    with open(stale, "w"):
        pass
    cases = {
        "-display :399": (["-display", ":399"], {"DISPLAY": ":0"}),
        "--display :399": (["--display", ":399"], {}),
        "a stale WAYLAND_DISPLAY": ([], {"WAYLAND_DISPLAY": "wayland-stale"}),
        "wayland asked, no compositor": (["-platform", "wayland"],
                                         {"WAYLAND_DISPLAY": "wayland-stale"}),
    }
    for case, (args, extra) in cases.items():
        result = run_program(w, args, {**env, **extra})
        lines = result.stderr.splitlines()
        step(f"{case}: status {result.returncode}, {lines}")
        expect(result.returncode == 1, f"{case}: exit status {result.returncode}")
        expect(len(lines) == 1 and lines[0].startswith("zarvelin: "),
               f"{case}: standard error was {result.stderr!r}")

    # -platform offscreen needs no display: the program runs until it is ended.
    log_path = os.path.join(w.artifacts, f"{w.name}.offscreen.log")
    with open(log_path, "w") as log:
        child = w.processes.start([w.program, "-platform", "offscreen"], cwd=w.workdir,
                                  env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
    time.sleep(2)
    if child.poll() is not None:
        with open(log_path) as log:
            raise Failure(f"-platform offscreen ended with {child.returncode}: {log.read()!r}")
    child.terminate()
    child.wait(timeout=10)
    expect(not os.path.exists(w.ini_path()), "a settings file was written")


def display_option(w):
    """With DISPLAY unset, Qt's -display names the X server the windows go to: with Qt's own
    look, and with the GTK platform theme, which opens a display of its own."""
    for theme in ("", "gtk3"):
        step(f"platform theme {theme or 'of Qt'}")
        env = w.x.env(XDG_RUNTIME_DIR=w.runtime_dir)
        env.pop("QT_QPA_PLATFORMTHEME", None)
        if theme:
            env["QT_QPA_PLATFORMTHEME"] = theme
        display = env.pop("DISPLAY")
        run = w.start(env=env, args=["-display", display])
        run, main = w.open_main(run)
        w.x.key("ctrl+x")
        expect(run.wait_exit() == 0, "Exit did not end the program with status 0")
        expect(os.path.isfile(w.ini_path()), "no settings file in the working directory")


def program_pid(w, window):
    out = w.x.run(["xdotool", "getwindowpid", str(window)]).stdout.strip()
    expect(out.isdigit(), f"no pid for window {window}")
    return int(out)


def wait_pid_gone(pid, timeout=15):
    wait_until(lambda: not os.path.exists(f"/proc/{pid}") or
               open(f"/proc/{pid}/stat").read().split()[2] == "Z",
               f"the program (pid {pid}) to end", timeout)


def exit_through_main(w):
    intro = w.x.wait_window(INTRO_TITLE)
    w.x.wait_focus(intro)
    pid = program_pid(w, intro)
    w.x.key("Return")
    main = MainDialog(w.x, w.x.wait_window(MAIN_TITLE))
    w.x.wait_focus(main.window)
    w.x.key("ctrl+x")
    wait_pid_gone(pid)


def desktop_start(w):
    """The installed desktop entry, launched as a menu does, keeps the settings in the user's
    configuration folder and nothing in the home folder; a start from a terminal keeps them in
    its working directory."""
    options = w.options
    prefix = w.make_dir("prefix")
    run_checked([options.cmake, "--install", options.build_dir, "--prefix", prefix])
    entry = os.path.join(prefix, "share", "applications", f"{APP_ID}.desktop")
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(entry)
    fields = dict(parser.items("Desktop Entry"))
    step(f"Exec={fields['Exec']} TryExec={fields.get('TryExec')}")
    expect(fields.get("StartupNotify") == "true", "the entry does not say StartupNotify=true")
    expect(fields.get("TryExec") == "zarvelin", "the entry has no TryExec=zarvelin")
    expect(fields.get("X-GNOME-SingleWindow") == "true", "the entry does not say it has one window")

    # An install whose bin folder is not on the session's PATH: the entry is not offered.
    bare_path = "/usr/bin:/bin"
    if shutil.which("zarvelin", path=bare_path) is None:
        hidden = subprocess.run(["gio", "launch", entry], cwd=w.home,
                                env=w.x.env(PATH=bare_path), stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=30)
        step(f"without the bin folder on PATH: {hidden.returncode} {hidden.stderr.strip()}")
        expect(hidden.returncode != 0, "gio launched the entry without zarvelin on PATH")

    before = files_under(w.home)
    env = w.x.env(XDG_RUNTIME_DIR=w.runtime_dir, TZ="UTC",
                  PATH=os.path.join(prefix, "bin") + os.pathsep + os.environ.get("PATH", ""))
    # A menu starts programs with the home folder as their working directory.
    # gio hands its output on to the program, so it is not read here.
    subprocess.run(["gio", "launch", entry], cwd=w.home, env=env, stdin=subprocess.DEVNULL,
                   stdout=w.x_log, stderr=w.x_log, timeout=30, check=True)
    exit_through_main(w)
    folder = os.path.join(w.home, ".config", "zarvelin")
    settings = os.path.join(folder, "ZARVELIN.INI")
    expect(os.path.isfile(settings), f"no settings file at {settings}")
    mode = stat.S_IMODE(os.lstat(folder).st_mode)
    expect(mode == 0o700, f"the settings folder has mode {mode:o}")
    new = files_under(w.home) - before
    expect(new == {".config/zarvelin/ZARVELIN.INI"}, f"new files in the home folder: {new}")

    # From a terminal, the working directory's file as ever; the configuration stays as it was.
    with open(settings) as f:
        kept = f.read()
    run = w.start(program=os.path.join(prefix, "bin", "zarvelin"))
    run, _ = w.open_main(run)
    w.x.key("ctrl+x")
    expect(run.wait_exit() == 0, "Exit did not end the program with status 0")
    expect(os.path.isfile(w.ini_path()), "a terminal start wrote no ./ZARVELIN.INI")
    with open(settings) as f:
        expect(f.read() == kept, "a terminal start changed the desktop settings file")


def one_settings_file(w):
    """Both file dialogs opened, used and cancelled leave no file in a fresh home folder but the
    settings file: nothing of Qt's own is kept between runs."""
    data = os.path.join(w.root, "data")
    target = os.path.join(data, "report.txt")
    os.makedirs(data)
    with open(target, "w") as f:
        f.write("data\n")
    before = files_under(w.home)
    for round_ in (1, 2):
        run = w.start(cwd=w.home, args=["--desktop-entry"])
        run, main = w.open_main(run)
        main.click_file_box()
        dialog = w.x.wait_window(FILE_DIALOG_TITLE)
        w.x.wait_focus(dialog)
        w.x.key("Escape")
        w.x.wait_gone(FILE_DIALOG_TITLE)
        w.x.wait_focus(main.window)
        main.click_directory_box()
        w.choose_in_file_dialog(DIRECTORY_DIALOG_TITLE, target, main)
        main.click_file_box()
        w.choose_in_file_dialog(FILE_DIALOG_TITLE, target, main)
        main.click_exit()
        expect(run.wait_exit() == 0, f"round {round_}: Exit did not end with status 0")
        new = files_under(w.home) - before
        step(f"round {round_}: new files {sorted(new)}")
        expect(new == {".config/zarvelin/ZARVELIN.INI"},
               f"round {round_}: new files in the home folder: {sorted(new)}")
    expect(not os.listdir(w.workdir), "a file was written in the working directory")


SCENARIOS = (command_line, display_option, desktop_start, one_settings_file)
NEEDS_NO_X = {"command_line"}


def make_locale(w, name):
    """A locale of glibc's, compiled into a folder of the scenario's own (LOCPATH), as a
    machine with the locales package can."""
    folder = w.make_dir("locales")
    language, charset = name.split(".")
    result = subprocess.run(["localedef", "-i", language, "-f", charset,
                             os.path.join(folder, name)], capture_output=True, text=True,
                            timeout=120)
    # localedef warns about some locale sources yet writes the locale (status 1).
    if not os.path.isdir(os.path.join(folder, name)):
        raise Failure(f"localedef could not make {name} (make deps installs locales): "
                      f"{result.stderr.strip()}")
    return folder


def node_names(node):
    yield node["role"], node["name"]
    for child in node["children"]:
        yield from node_names(child)


def german_file_dialog(w):
    """Under a German locale the file dialog speaks German, as its dates and sizes do, while
    the program's own dialogs keep their texts."""
    from desktop import AccessibilityBus
    from desktop_scenarios import MAIN_CAPTION

    env = w.x.env(XDG_RUNTIME_DIR=w.runtime_dir, QT_QPA_PLATFORM="xcb", LANG="de_DE.UTF-8",
                  LOCPATH=make_locale(w, "de_DE.UTF-8"), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    bus = AccessibilityBus(w.processes, w.home, w.x_log)
    bus.start(w.x.env())
    try:
        run, main = w.open_main(w.start(env=bus.env(env)))
        shown = set(node_names(bus.wait_window(run.pid, MAIN_CAPTION)))
        expect(("push button", "Re-stamp") in shown and ("push button", "Exit") in shown,
               f"the main dialog's buttons changed: {sorted(shown)}")
        main.click_file_box()
        w.x.wait_focus(w.x.wait_window(FILE_DIALOG_TITLE))
        caption = FILE_DIALOG_TITLE.strip("^$")
        names = set(node_names(bus.wait_window(run.pid, caption)))
        step(f"the file dialog shows {sorted(n for _, n in names if n)}")
        buttons = {name for role, name in names if role == "push button"}
        expect("Abbrechen" in buttons and "Cancel" not in buttons,
               f"the file dialog's buttons are {sorted(buttons)}")
        labels = {name for role, name in names if role == "label"}
        expect("Suchen in:" in labels, f"the file dialog's labels are {sorted(labels)}")
        w.x.key("Escape")
        w.x.wait_gone(FILE_DIALOG_TITLE)
        w.x.wait_focus(main.window)
        w.x.key("ctrl+x")
        expect(run.wait_exit() == 0, "Exit did not end the program with status 0")
    finally:
        bus.stop()


SCENARIOS = SCENARIOS + (german_file_dialog,)
