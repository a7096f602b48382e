"""Scenarios of the running-copy guard with several copies and an unusable runtime directory."""

import os
import shutil
import signal
import time

from harness import ACTIVATE_ON_REQUEST, expect, step, wait_until
from program import INTRO_TITLE, MAIN_TITLE, MainDialog


def window_of(w, run, title):
    """The one visible window of that run with that title."""
    def found():
        out = w.x.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(run.pid),
                       "--name", title], check=False).stdout
        return [int(window) for window in out.split()]

    windows = wait_until(found, f"a window titled {title} of pid {run.pid}")
    expect(len(windows) == 1, f"{len(windows)} windows titled {title} of pid {run.pid}")
    step(f"window {windows[0]} titled {title} of pid {run.pid}")
    return windows[0]


def continue_intro_of(w, run):
    w.x.activate(window_of(w, run, INTRO_TITLE))
    w.x.key("Return")  # Continue is the default button
    return MainDialog(w.x, window_of(w, run, MAIN_TITLE))


def second_start_during_intro(w):
    """A second start while the first copy shows its intro brings that intro forward and ends
    with status 255; so does one made while the first copy is stopped, without waiting for it,
    and the stopped copy comes forward once it runs again. One intro, one copy, throughout."""
    first = w.start()
    intro = window_of(w, first, INTRO_TITLE)
    w.x.wait_focus(intro)
    other = None
    if w.can(ACTIVATE_ON_REQUEST):
        # Another program's window in front, the user's last action in it: coming forward shows.
        other_runtime = w.make_dir("other-run")
        os.chmod(other_runtime, 0o700)
        other = w.start(env=w.x.env(XDG_RUNTIME_DIR=other_runtime, QT_QPA_PLATFORM="xcb"))
        other_intro = window_of(w, other, INTRO_TITLE)
        w.x.activate(other_intro)
        w.x.key("Tab")

    def intros():
        return len(w.x.find_windows(INTRO_TITLE)) - (1 if other else 0)

    elsewhere = w.make_dir("elsewhere")
    second = w.start(cwd=elsewhere)
    expect(second.wait_exit() == 255, "the second start during the intro did not end with 255")
    step("the second start ended with status 255")
    w.x.wait_focus(intro)
    step("the first copy's intro came forward")
    expect(intros() == 1, f"{intros()} intro dialogs of this user after the second start")

    if other:
        w.x.activate(other_intro)
        w.x.key("Tab")
    # The first copy stopped as the third start asks: it cannot answer, yet it runs.
    os.kill(first.pid, signal.SIGSTOP)
    try:
        asked = time.monotonic()
        third = w.start(cwd=elsewhere)
        status = third.wait_exit()
        step(f"the third start ended with status {status} after {time.monotonic() - asked:.1f} s")
    finally:
        os.kill(first.pid, signal.SIGCONT)
    expect(status == 255, f"the start beside a stopped copy ended with {status}, not 255")
    with open(third.log_path) as log:
        said = log.read()
    expect("does not answer" in said, f"the third start said {said!r}")
    w.x.wait_focus(intro)
    step("the continued copy's intro came forward")
    expect(intros() == 1, f"{intros()} intro dialogs of this user after the stopped start")
    if other:
        other.kill()

    fourth = w.start(cwd=elsewhere)
    expect(fourth.wait_exit() == 255, "the atom was taken from the stopped copy")
    main = continue_intro_of(w, first)
    w.x.activate(main.window)
    w.x.key("ctrl+x")
    expect(first.wait_exit() == 0, "the first copy did not end with status 0")
    expect(not os.path.exists(w.ini_path(elsewhere)), "a later start wrote settings")


def guard_off(w):
    """A runtime directory, lock or socket that cannot be used: one line on standard error naming
    it, then the program runs as ever."""
    guarded = os.path.join(w.runtime_dir, "zarvelin")
    private = w.make_dir("private")
    os.chmod(private, 0o700)

    def open_to_others():
        os.mkdir(guarded)
        os.chmod(guarded, 0o755)

    def symbolic_link():
        shutil.rmtree(guarded)  # the settings' save lock may stand in it
        os.symlink(private, guarded)

    def lock_a_directory():
        os.unlink(guarded)
        os.mkdir(guarded, 0o700)
        os.mkdir(os.path.join(guarded, "atoms.lock"))

    def lock_a_link():
        os.rmdir(os.path.join(guarded, "atoms.lock"))
        os.symlink(os.path.join(private, "lock"), os.path.join(guarded, "atoms.lock"))

    def socket_a_directory():
        os.unlink(os.path.join(guarded, "atoms.lock"))
        os.mkdir(os.path.join(guarded, "running-copy"))

    cases = (("open to others", open_to_others, guarded), ("a link", symbolic_link, guarded),
             ("lock a directory", lock_a_directory, "atoms.lock is a directory"),
             ("lock a link", lock_a_link, "atoms.lock is a symbolic link"),
             ("socket a directory", socket_a_directory, "running-copy is a directory"))
    for case, make, cause in cases:
        make()
        run, _ = w.open_main()
        w.x.key("ctrl+x")
        expect(run.wait_exit() == 0, f"{case}: the program did not end with status 0")
        with open(run.log_path) as log:
            lines = [line for line in log.read().splitlines() if guarded in line]
        expect(len(lines) == 1 and "guard" in lines[0] and cause in lines[0],
               f"{case}: standard error said {lines!r} about {guarded}")
        step(f"{case}: {lines[0]}")
    expect(not os.listdir(private), "the program used a directory reached through a link")


SCENARIOS = (second_start_during_intro, guard_off)
