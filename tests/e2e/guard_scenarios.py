"""Scenarios of the running-copy guard with several copies and an unusable runtime directory."""

import os
import shutil

from harness import expect, socket_answers, step, wait_until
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


def second_copy_takes_over(w):
    """A copy started during another's intro can be brought forward once the first has gone."""
    first = w.start()
    window_of(w, first, INTRO_TITLE)
    second = w.start()  # the first one's main dialog does not exist yet: it runs alongside
    window_of(w, second, INTRO_TITLE)
    first_main = continue_intro_of(w, first)
    second_main = continue_intro_of(w, second)

    w.x.activate(first_main.window)
    w.x.key("ctrl+x")
    expect(first.wait_exit() == 0, "the first copy did not end with status 0")
    channel = os.path.join(w.runtime_dir, "zarvelin", "running-copy")
    wait_until(lambda: socket_answers(channel), "the second copy to take the running-copy channel")

    w.minimise(second_main.window, "the second copy")
    elsewhere = w.make_dir("elsewhere")
    third = w.start(cwd=elsewhere)
    expect(third.wait_exit() == 255, "the third start was not brought to the second copy")
    wait_until(lambda: w.x.is_shown(second_main.window), "the second copy to be restored")
    w.x.wait_focus(second_main.window)
    expect(not w.x.find_windows(INTRO_TITLE), "the third start opened an intro dialog")
    w.x.key("ctrl+x")
    expect(second.wait_exit() == 0, "the second copy did not end with status 0")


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


SCENARIOS = (second_copy_takes_over, guard_off)
