"""End-to-end scenarios: the built program on an X display with a window manager, worked with
keys and clicks.

Usage: scenarios.py --program P --drop-tool T --artifacts DIR [--cmake C --build-dir B]
                    [--package DEB] [--wm WM] SCENARIO
Exit status 0 passed, 1 failed, 77 skipped (ZV_SKIP_E2E=1 or no X tools).
"""

import argparse
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile

import desktop_scenarios
import file_managers
import guard_scenarios
import input_scenarios
import installed
import look_scenarios
import start_scenarios
import window_managers
from desktop import SkipScenario
from harness import ACTIVATE_ON_REQUEST, KEEP_ON_TOP, Failure, expect, step, wait_until
from program import (ABOUT_TITLE, CONFIRM_TITLE, COUNT_TITLE, DIRECTORY_DIALOG_TITLE, FILE_DIALOG_TITLE,
                     INIT_ERROR_TITLE, INTRO_TITLE, MAIN_TITLE, World, local_epoch, make_file)

SKIP = 77
SCENARIO_DEADLINE = 150  # seconds; below the CTest timeout so that cleanup still runs
FLAG_KEYS = ("PROMPT", "TOP", "MINSTART", "WINPSAVE", "LASTFILESAVE", "STAMPSAVE")


def expect_flags(ini, **wanted):
    for key in FLAG_KEYS:
        value = ini.get("Flags", key, fallback=None)
        want = str(wanted.get(key.lower(), 0))
        expect(value == want, f"[Flags] {key} is {value!r} in the settings file, expected {want}")


def first_run(w):
    """No settings file: Continue, a file through the file dialog, date and time, Re-stamp, Exit."""
    target = os.path.join(w.root, "data", "report.txt")
    accessed = local_epoch(2005, 5, 5, 5, 5, 4)
    make_file(target, accessed, mode=0o444)
    run, main = w.open_main()
    # Task switchers and dense screens pick the icon's size from the window's list.
    icon = w.x.run(["xprop", "-len", "2000000", "-id", str(main.window), "_NET_WM_ICON"]).stdout
    sizes = [(int(a), int(b)) for a, b in re.findall(r"Icon \((\d+) x (\d+)\)", icon)]
    expect(sorted(sizes) == [(n, n) for n in (16, 24, 32, 48, 64, 128, 256)],
           f"the window's icon comes in the sizes {sizes}")
    main.click_file_box()
    w.choose_in_file_dialog(FILE_DIALOG_TITLE, target, main)
    w.enter_stamp(main, "2001/02/03", "04:05:06")
    w.x.key("Return")  # Enter in the New Time field presses Re-stamp
    w.wait_mtime(target, local_epoch(2001, 2, 3, 4, 5, 6))
    expect(not w.x.find_windows(CONFIRM_TITLE), "a first run asked for confirmation")
    info = os.stat(target)
    expect(info.st_atime_ns == accessed * 10**9, "re-stamping changed the access time")
    expect(info.st_mode & stat.S_IWUSR, "re-stamping left the file read-only")
    main.click_exit()
    expect(run.wait_exit() == 0, "Exit did not end the program with status 0")
    expect_flags(w.read_ini())
    expect(not os.path.exists(w.ini_path(os.path.dirname(target))),
           "the settings file was written in the chosen file's directory")


def directory_run(w):
    """Directory mode: the confirmation is always asked, the count box ends the run."""
    data = os.path.join(w.root, "data")
    old = local_epoch(2010, 6, 15, 13, 37, 42)
    names = ("a.txt", "b.txt", "c.txt")
    for name in names:
        make_file(os.path.join(data, name), old)
    inner = os.path.join(data, "sub", "inner.txt")
    make_file(inner, old)
    run, main = w.open_main()
    main.click_directory_box()
    w.choose_in_file_dialog(DIRECTORY_DIALOG_TITLE, os.path.join(data, "b.txt"), main)
    w.enter_stamp(main, date="1999/12/31")
    main.click_restamp()
    w.answer_box(CONFIRM_TITLE, "alt+y")
    w.answer_box(COUNT_TITLE)
    new = local_epoch(1999, 12, 31, 13, 37, 42)  # the time word was not asked to change
    for name in names:
        w.wait_mtime(os.path.join(data, name), new, timeout=2)
    expect(os.stat(inner).st_mtime_ns == old * 10**9, "the run reached into a subdirectory")
    w.x.wait_focus(main.window)
    main.click_exit()
    expect(run.wait_exit() == 0, "Exit did not end the program with status 0")


def second_start(w):
    """A second start brings the minimised first copy forward and ends with status 255."""
    first, main = w.open_main()
    w.minimise(main.window)
    step(f"minimised: {w.x.geometry(main.window)} {w.x.net_wm_state(main.window)}")
    elsewhere = w.make_dir("elsewhere")
    second = w.start(cwd=elsewhere)
    expect(second.wait_exit() == 255, "the second start did not end with status 255")
    step("the second start ended with status 255")
    wait_until(lambda: w.x.is_shown(main.window), "the first copy to be restored")
    step(f"restored: {w.x.geometry(main.window)} {w.x.net_wm_state(main.window)}")
    w.x.wait_focus(main.window)
    expect(not w.x.find_windows(INTRO_TITLE), "the second start opened an intro dialog")
    expect(first.child.poll() is None, "the first copy ended")
    if w.can(ACTIVATE_ON_REQUEST):
        # The user's last action was in another program's window: the start is a later action
        # of theirs, and a window manager that keeps focus from windows acting on their own
        # still brings the running copy forward.
        other_runtime = w.make_dir("other-run")
        os.chmod(other_runtime, 0o700)
        other = w.start(env=w.x.env(XDG_RUNTIME_DIR=other_runtime, QT_QPA_PLATFORM="xcb"))
        other_intro = w.x.wait_window(INTRO_TITLE)
        w.x.wait_focus(other_intro)
        w.x.key("Tab")
        third = w.start(cwd=elsewhere)
        expect(third.wait_exit() == 255, "the third start did not end with status 255")
        try:
            w.x.wait_focus(main.window)
        except Failure:
            raise Failure("the running copy was not brought forward from behind another "
                          f"program: {w.x.net_wm_state(main.window)}")
        step("brought forward from behind another program")
        other.kill()
    w.x.key("ctrl+x")
    expect(first.wait_exit() == 0, "the first copy did not end with status 0")
    expect(not os.path.exists(w.ini_path(elsewhere)), "the second start wrote settings")


def stale_atom(w):
    """A start after a killed run finds the stale atom, runs normally and guards again."""
    crashed, _ = w.open_main()
    crashed.kill()
    w.x.wait_gone(MAIN_TITLE)
    run, main = w.open_main()
    third = w.start()
    expect(third.wait_exit() == 255, "the guard was not set up again after the stale atom")
    w.x.wait_focus(main.window)
    w.x.key("ctrl+x")
    expect(run.wait_exit() == 0, "the program did not end with status 0")


def no_control_library(w):
    """Without the control module beside it, the program says so and ends with status 0."""
    lonely = os.path.join(w.make_dir("bin"), os.path.basename(w.program))
    shutil.copy2(w.program, lonely)
    run = w.start(program=lonely)
    w.answer_box(INIT_ERROR_TITLE)
    expect(run.wait_exit() == 0, "the program did not end with status 0")
    expect(not w.x.find_windows(INTRO_TITLE), "an intro dialog opened without the controls")
    expect(not os.path.exists(w.ini_path()), "a settings file was written")
    with open(run.log_path) as log:
        said = [line for line in log.read().splitlines() if "libbwcc.so" in line]
    folder = os.path.dirname(lonely)
    expect(len(said) == 1 and f"{folder}," in said[0], f"standard error said {said!r}")


def minimise_restore(w):
    """The icon goes to the saved icon position; the restored window comes back in place."""
    w.write_ini("[Flags]\nWINPSAVE=1\n[Position]\nMINX=40\nMINY=60\n")
    run, main = w.open_main()
    before, _ = w.x.geometry(main.window)
    if w.minimise(main.window):
        w.restore(main.window)
    w.x.wait_focus(main.window)
    after, _ = w.x.geometry(main.window)
    expect(after == before, f"restored at {after}, was at {before}")
    left, _, top, _ = w.x.frame_extents(main.window)
    w.x.key("ctrl+x")
    expect(run.wait_exit() == 0, "Exit did not end the program with status 0")
    ini = w.read_ini()
    saved = {k: ini.get("Position", k, fallback=None) for k in ("X", "Y", "MINX", "MINY")}
    want = {"X": str(before[0] - left), "Y": str(before[1] - top), "MINX": "40", "MINY": "60"}
    expect(saved == want, f"saved positions {saved}, expected {want}")


def saved_placement(w):
    """X, Y, H, V place the outer frame exactly, also topmost and after a minimised start, and
    Exit writes them back unchanged."""
    placement = {"X": "150", "Y": "90", "H": "520", "V": "330"}
    lines = "".join(f"{k}={v}\n" for k, v in placement.items())
    want = tuple(int(placement[k]) for k in ("X", "Y", "H", "V"))
    frame = w.x.outer_frame

    for flags in ("WINPSAVE=1\nTOP=1\n", "WINPSAVE=1\nMINSTART=1\n"):
        w.write_ini(f"[Flags]\n{flags}[Position]\n{lines}")
        run = w.start()
        w.continue_intro()
        window = wait_until(lambda: w.x.find_windows(MAIN_TITLE, visible_only=False),
                            "the main dialog to exist")[0]
        if "MINSTART" in flags and w.wait_started_minimised(window):
            w.x.request_activation(window)
        window = wait_until(lambda: w.x.find_windows(MAIN_TITLE), "the main dialog to show")[0]
        w.x.wait_focus(window)
        try:
            wait_until(lambda: frame(window) == want, "the frame to stand as saved")
        except Failure:
            raise Failure(f"{flags!r}: the frame stands at {frame(window)}, expected {want}")
        w.x.key("ctrl+x")
        expect(run.wait_exit() == 0, "Exit did not end the program with status 0")
        saved = {k: w.read_ini().get("Position", k, fallback=None) for k in placement}
        expect(saved == placement, f"{flags!r}: saved {saved}, expected {placement}")


def always_on_top(w):
    """Ctrl+T puts the main dialog among the topmost windows and takes it out again."""
    def main_with_above(want):
        # Changing the stacking class may give the dialog a new X window: look it up afresh.
        found = w.x.find_windows(MAIN_TITLE)
        above = len(found) == 1 and ("_NET_WM_STATE_ABOVE" in w.x.net_wm_state(found[0]))
        # Without a topmost layer the dialog must still show and take the keys.
        return found[0] if (above == want or not keeps_on_top) and len(found) == 1 else None

    keeps_on_top = w.can(KEEP_ON_TOP)

    run, main = w.open_main()
    expect(main_with_above(False), "the main dialog started topmost")
    for want in (True, False, True):
        w.x.key("ctrl+t")
        window = wait_until(lambda: main_with_above(want), f"_NET_WM_STATE_ABOVE to be {want}")
        w.x.wait_focus(window)
    w.x.key("ctrl+x")
    expect(run.wait_exit() == 0, "Exit did not end the program with status 0")
    expect_flags(w.read_ini(), top=1)
    # The saved option puts the next start among the topmost windows at once.
    run, main = w.open_main()
    window = wait_until(lambda: main_with_above(True), "the restarted main dialog to be topmost")
    w.x.wait_focus(window)
    w.x.key("ctrl+x")
    expect(run.wait_exit() == 0, "Exit did not end the program with status 0")


def accelerator_in_entry(w):
    """Keys of the table act while an entry field has the focus: Ctrl+P, then Ctrl+X."""
    run, main = w.open_main()
    main.click_new_date_field()
    w.x.type_text("2001/02/0")
    w.x.key("ctrl+p")
    w.x.key("ctrl+x")
    expect(run.wait_exit() == 0, "Ctrl+X in the New Date field did not run Exit")
    expect_flags(w.read_ini(), prompt=1)


# Each option's keys: its Ctrl+F key and its Ctrl+letter twin, Always on Top last.
OPTION_KEYS = (("ctrl+F5", "ctrl+p"), ("ctrl+F7", "ctrl+m"), ("ctrl+F8", "ctrl+w"),
               ("ctrl+F9", "ctrl+l"), ("ctrl+F10", "ctrl+r"), ("ctrl+F6", "ctrl+t"))


def option_keys(w):
    """Each option's key turns it on: its Ctrl+F key, or its Ctrl+letter twin where the desktop
    keeps the Ctrl+F key for itself; Exit saves all six on."""
    run, main = w.open_main()
    for first, twin in OPTION_KEYS:
        w.command_key(first, twin)
    # Always on Top may give the dialog a new X window: the keys go on once it stands on top.
    keeps_on_top = w.can(KEEP_ON_TOP)

    def on_top():
        found = w.x.find_windows(MAIN_TITLE)
        above = len(found) == 1 and "_NET_WM_STATE_ABOVE" in w.x.net_wm_state(found[0])
        return found[0] if len(found) == 1 and (above or not keeps_on_top) else None
    w.x.wait_focus(wait_until(on_top, "the main dialog to stand on top"))
    w.x.key("ctrl+x")
    expect(run.wait_exit() == 0, "Exit did not end the program with status 0")
    expect_flags(w.read_ini(), prompt=1, top=1, minstart=1, winpsave=1, lastfilesave=1,
                 stampsave=1)


def close_request(w):
    """The window manager's Alt+F4 close request is ignored by the intro and runs Exit on the main dialog."""
    run = w.start()
    intro = w.x.wait_window(INTRO_TITLE)
    w.x.wait_focus(intro)
    w.x.wm_key("alt+F4")
    w.x.wait_focus(intro)
    w.open_main(run)  # the intro still answers Continue
    w.x.wm_key("alt+F4")
    expect(run.wait_exit() == 0, "the close request did not end the program with status 0")
    expect_flags(w.read_ini())


def about_and_prompts(w):
    """About hides the main dialog until OK; with prompts on, No keeps the file and Yes stamps it."""
    target = os.path.join(w.root, "data", "asked.txt")
    old = local_epoch(2010, 6, 15, 13, 37, 42)
    make_file(target, old)
    run, main = w.open_main()
    w.open_about()
    about = w.x.wait_window(ABOUT_TITLE)
    expect(not w.x.is_shown(main.window), "the main dialog stayed visible under About")
    w.x.wait_focus(about)
    w.close_about(main.window)
    w.x.key("Escape")  # changes nothing: the dialog stays and keeps working
    w.x.key("ctrl+p")
    main.click_file_box()
    w.choose_in_file_dialog(FILE_DIALOG_TITLE, target, main)
    w.enter_stamp(main, date="2002/02/02")
    main.click_restamp()
    w.answer_box(CONFIRM_TITLE, "alt+n")
    expect(os.stat(target).st_mtime_ns == old * 10**9, "No still re-stamped the file")
    w.x.wait_focus(main.window)
    main.click_restamp()
    w.answer_box(CONFIRM_TITLE, "alt+y")
    w.wait_mtime(target, local_epoch(2002, 2, 2, 13, 37, 42))
    w.x.wait_focus(main.window)
    w.x.key("ctrl+x")
    expect(run.wait_exit() == 0, "Exit did not end the program with status 0")
    expect_flags(w.read_ini(), prompt=1)


def minimised_start(w):
    """The start Minimized option minimises the main dialog at start-up; activating restores it."""
    w.write_ini("[Flags]\nMINSTART=1\n")
    run = w.start()
    w.continue_intro()
    window = wait_until(lambda: w.x.find_windows(MAIN_TITLE, visible_only=False),
                        "the main dialog to exist")[0]
    if w.wait_started_minimised(window):
        w.restore(window)
    w.x.wait_focus(window)
    w.x.key("ctrl+x")
    expect(run.wait_exit() == 0, "Exit did not end the program with status 0")
    expect_flags(w.read_ini(), minstart=1)


def stable_grab(w, rect, window, unlike, what):
    """What the rectangle shows once it differs from every picture in unlike and holds still."""
    seen = {"new": False}

    def settled():
        first = w.x.grab(rect, window)
        if first in unlike:
            return None
        seen["new"] = True
        return first if w.x.grab(rect, window) == first else None
    try:
        return wait_until(settled, f"the current-stamp fields to change after {what}")
    except Failure:
        raise Failure(f"after {what} the current-stamp fields "
                      f"{'never held still' if seen['new'] else 'showed nothing new'}")


def dropped_file(w):
    """A file dropped from another program becomes the target and shows its stamp."""
    stamp_a = local_epoch(2001, 2, 3, 4, 5, 6)
    first = os.path.join(w.root, "drops", "first file.txt")
    second = os.path.join(w.root, "drops", "second.txt")
    make_file(first, stamp_a)
    make_file(second, local_epoch(2010, 6, 15, 13, 37, 42))
    run, main = w.open_main()
    fields = main.current_stamp_rect()
    empty = w.x.grab(fields, main.window)
    shown = []
    for path in (first, second):
        w.drop_files(main, path)
        shown.append(stable_grab(w, fields, main.window, [empty] + shown,
                                 f"the drop of {os.path.basename(path)}"))
    # Re-stamping the second file with the first one's stamp must show the very same texts.
    w.x.wait_focus(main.window)
    w.enter_stamp(main, "2001/02/03", "04:05:06")
    main.click_restamp()
    w.wait_mtime(second, stamp_a)
    wait_until(lambda: w.x.grab(fields, main.window) == shown[0],
               "the current-stamp fields to show what the first drop showed")
    expect(os.stat(first).st_mtime_ns == stamp_a * 10**9, "the first dropped file changed")
    main.click_exit()
    expect(run.wait_exit() == 0, "Exit did not end the program with status 0")


def no_display(w):
    """Without a display the program says so on one line and ends with a failure status."""
    base = {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    cases = {
        "nothing set": {},
        "X asked for, no DISPLAY": {"QT_QPA_PLATFORM": "xcb"},
        "a DISPLAY nobody serves": {"DISPLAY": ":65530"},
    }
    for case, extra in cases.items():
        result = subprocess.run([w.program], cwd=w.workdir, env={**base, **extra},
                                capture_output=True, text=True, timeout=30)
        lines = result.stderr.splitlines()
        expect(result.returncode > 0, f"{case}: exit status {result.returncode}")
        expect(len(lines) == 1 and lines[0].strip(), f"{case}: stderr was {result.stderr!r}")
    expect(not os.path.exists(w.ini_path()), "a settings file was written")


SCENARIOS = {f.__name__: f for f in (
    first_run, directory_run, second_start, stale_atom, no_control_library, minimise_restore,
    saved_placement, always_on_top, accelerator_in_entry, option_keys, close_request,
    about_and_prompts, minimised_start, dropped_file, no_display) + look_scenarios.SCENARIOS +
    guard_scenarios.SCENARIOS +
    input_scenarios.SCENARIOS + file_managers.SCENARIOS + desktop_scenarios.SCENARIOS +
    installed.SCENARIOS +
    start_scenarios.SCENARIOS}
NEEDS_NO_X = {"no_display", "wayland_session"} | start_scenarios.NEEDS_NO_X
OWN_DISPLAY = {"wayland_session"}  # starts its own compositor and X server
X_TOOLS = ("xdotool", "xprop", "xwininfo", "xset", "import", "xclip", "xmessage")


def on_deadline(signum, frame):
    raise Failure(f"the scenario took longer than {SCENARIO_DEADLINE} s")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--drop-tool", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--cmake", help="installed_tree: the cmake that installs the build tree")
    parser.add_argument("--build-dir", help="installed_tree: the build tree to install")
    parser.add_argument("--package", help="packaged_program: the .deb to unpack")
    parser.add_argument("--wm", choices=sorted(window_managers.WINDOW_MANAGERS),
                        default=window_managers.DEFAULT, help="the window manager to run on")
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    args = parser.parse_args()
    wm = window_managers.WINDOW_MANAGERS[args.wm]
    if args.scenario in NEEDS_NO_X and args.wm != window_managers.DEFAULT:
        parser.error(f"{args.scenario} runs without a window manager: list it in "
                     "ZV_E2E_WITHOUT_WM of tests/e2e/CMakeLists.txt")
    needs_x = args.scenario not in NEEDS_NO_X
    opens_display = needs_x or args.scenario in OWN_DISPLAY
    if opens_display and os.environ.get("ZV_SKIP_E2E") == "1":
        print("skipped: ZV_SKIP_E2E=1")
        return SKIP
    missing = [t for t in X_TOOLS + wm.tools if needs_x and shutil.which(t) is None]
    if missing:
        print(f"skipped: missing {' '.join(missing)} (make deps installs them)")
        return SKIP
    if (needs_x and wm.wayland) or args.scenario in OWN_DISPLAY:
        window_managers.enter_private_x_sockets([sys.executable] + sys.argv)
    signal.signal(signal.SIGALRM, on_deadline)
    signal.alarm(SCENARIO_DEADLINE)
    root = tempfile.mkdtemp(prefix=f"zv-e2e-{args.scenario}-")
    name = args.scenario if args.wm == window_managers.DEFAULT else f"{args.wm}.{args.scenario}"
    world = World(name, root, os.path.abspath(args.program), os.path.abspath(args.drop_tool),
                  args.artifacts, wm, options=args)
    try:
        if needs_x:
            world.x.start()
        SCENARIOS[args.scenario](world)
        print(f"passed {args.scenario}")
        return 0
    except SkipScenario as reason:
        print(f"skipped: {reason}")
        return SKIP
    except (Failure, subprocess.TimeoutExpired) as error:
        world.fail_report(error)
        return 1
    finally:
        signal.alarm(0)
        world.close()


if __name__ == "__main__":
    sys.exit(main())
