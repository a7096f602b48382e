"""Scenarios about the ways input reaches the main dialog: pastes, drops and the pointer."""

import contextlib
import os
import queue
import signal
import subprocess
import threading
import time

from harness import (ACTIVATE_ON_REQUEST, DEFAULT_TIMEOUT, KEEP_ON_TOP, Failure, expect, step,
                     wait_until)
from program import (ABOUT_TITLE, CONFIRM_TITLE, COUNT_TITLE, DIRECTORY_DIALOG_TITLE,
                     FILE_DIALOG_TITLE, MAIN_TITLE, MainDialog, local_epoch, make_file)

BUSY_RUN_FILES = 50000
RESPONSIVE_RUN_FILES = 400000


def pasted_entries(w):
    """A middle-click paste of the selection and Ctrl+V keep the entry fields' limits and upper
    case: a page of lower-case text gives ten and eight capitals."""
    w.write_ini("[Flags]\nSTAMPSAVE=1\n")
    target = os.path.join(w.root, "data", "pasted.txt")
    make_file(target, local_epoch(2010, 6, 15, 13, 37, 42))
    run, main = w.open_main()
    w.drop_files(main, target)
    w.x.own_selection("primary", "abcdefghijklmnop\nand the rest of a page in lower case\n")
    main.middle_click_new_date_field()
    w.x.own_selection("clipboard", "xyz123456789 and more\n")
    main.click_new_time_field()
    w.x.key("ctrl+v")
    main.click_restamp()  # takes the entry texts, which Exit then saves
    main.click_exit()
    expect(run.wait_exit() == 0, "Exit did not end the program with status 0")
    ini = w.read_ini()
    saved = {k: ini.get("Processing", k, fallback=None) for k in ("DATESTAMP", "TIMESTAMP")}
    want = {"DATESTAMP": "ABCDEFGHIJ", "TIMESTAMP": "XYZ12345"}
    expect(saved == want, f"the entry fields held {saved}, expected {want}")


def drop_activates(w):
    """A file dropped while another program's window is active makes the main dialog active,
    also when the drop names a time of no clock the server keeps."""
    target = os.path.join(w.root, "drops", "dropped.txt")
    make_file(target, local_epoch(2001, 2, 3, 4, 5, 6))
    run, main = w.open_main()
    w.x.processes.start(["xmessage", "-geometry", "+700+700", "a file manager"],
                        env=w.x.env(), stdout=w.x.log, stderr=w.x.log)
    other = w.x.wait_window(r"^xmessage$")
    for wild_time in (False, True):
        step(f"a drop that names {'a wild' if wild_time else 'its own'} time")
        # A window already active (xmessage takes the focus as it maps) is taken as activated
        # before the manager has handled the request, and one that handles it after the drop's
        # request for the focus takes its own later time as the user's last action: the file
        # manager is made active by a change the manager is seen to make.
        if w.x.active_window() == other:
            w.x.activate(main.window)
        w.x.activate(other)
        w.drop_files(main, target, wild_time=wild_time)
        if w.can(ACTIVATE_ON_REQUEST):
            wait_until(lambda: w.x.active_window() == main.window, "the main dialog to be active")
        else:
            w.x.activate(main.window)  # the dropped file still becomes the target
        w.x.wait_focus(main.window)
    w.x.key("ctrl+x")  # the keys reach the main dialog
    expect(run.wait_exit() == 0, "Ctrl+X after the drop did not run Exit")


def dropped_byte_names(w):
    """Names that are not UTF-8 are re-stamped by their own bytes, never a look-alike's."""
    drops = os.path.join(os.fsencode(w.root), b"drops")
    old = local_epoch(2010, 6, 15, 13, 37, 42)
    new = local_epoch(2001, 2, 3, 4, 5, 6)
    lone = os.path.join(drops, b"tw\xff.txt")
    look_alike = os.path.join(drops, b"tw\xef\xbf\xbd.txt")  # what Qt would read the first as
    pair = os.path.join(drops, b"bad\xff\xfe.txt")
    for path in (lone, look_alike, pair):
        make_file(path, old)
    run, main = w.open_main()
    w.drop_files(main, lone)
    w.x.wait_focus(main.window)
    w.enter_stamp(main, "2001/02/03", "04:05:06")
    main.click_restamp()
    w.wait_mtime(lone, new)
    expect(os.stat(look_alike).st_mtime_ns == old * 10**9, "the look-alike name was re-stamped")
    w.drop_files(main, pair)
    w.x.wait_focus(main.window)
    main.click_restamp()
    w.wait_mtime(pair, new)
    main.click_exit()
    expect(run.wait_exit() == 0, "Exit did not end the program with status 0")


class PointerWatch:
    """The pointer's shapes as zv_cursor_watch reports them, one line per change."""

    def __init__(self, w):
        # Built beside the drop tool.
        tool = os.path.join(os.path.dirname(w.drop_tool), "zv_cursor_watch")
        self.child = w.processes.start([tool], env=w.x.env(), stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, stderr=w.x.log, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.shape = self.next_shape()

    def _read(self):
        for line in self.child.stdout:
            self.lines.put(line.strip())

    def next_shape(self, timeout=DEFAULT_TIMEOUT):
        try:
            self.shape = self.lines.get(timeout=timeout)
        except queue.Empty:
            raise Failure(f"the pointer's shape did not change within {timeout:.0f} s")
        return self.shape

    def drained(self):
        """The latest shape reported so far, all before it passed over."""
        while True:
            try:
                self.shape = self.lines.get_nowait()
            except queue.Empty:
                return self.shape

    def shape_other_than(self, shape):
        """The first shape reported that differs from shape (a busy shape may be animated)."""
        while self.next_shape() == shape:
            pass
        step(f"pointer shape {self.shape}")
        return self.shape

    def settled_shape(self, limit=3.0):
        """The latest shape once no change has come for a moment, or after limit seconds of
        changes (an animated shape never settles)."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            try:
                self.next_shape(timeout=0.3)
            except Failure:
                break
        step(f"pointer shape {self.shape}")
        return self.shape

    def close(self):
        self.child.stdin.close()
        self.child.wait(timeout=5)


def open_on_big_directory(w, files):
    """The main dialog with a directory of files plus one chosen; they are made after the file
    dialog has closed, which would otherwise list them all. Returns the run, the main dialog, the
    last file in the run's order (the listing's) and the files' stamp."""
    data = os.path.join(w.root, "big")
    old = local_epoch(2010, 6, 15, 13, 37, 42)
    make_file(os.path.join(data, "picked.txt"), old)
    run, main = w.open_main()
    main.click_directory_box()
    w.choose_in_file_dialog(DIRECTORY_DIALOG_TITLE, os.path.join(data, "picked.txt"), main)
    for i in range(files):
        os.close(os.open(os.path.join(data, f"f{i:06d}.txt"), os.O_CREAT | os.O_WRONLY, 0o644))
    return run, main, os.path.join(data, os.listdir(data)[-1]), old


def busy_pointer(w):
    """Each directory run shows the busy pointer from its start, while it still works, and the
    normal pointer over the count message and afterwards."""
    run, main, last, old = open_on_big_directory(w, BUSY_RUN_FILES)
    watch = PointerWatch(w)
    try:
        # The second run finds every cursor made already, as most runs do.
        for entry in ({"date": "1999/12/31"}, {"time_text": "01:02:04"}):
            os.utime(last, ns=(old * 10**9, old * 10**9))
            w.enter_stamp(main, **entry)
            main.click_restamp()
            box = w.x.wait_window(CONFIRM_TITLE)
            w.x.wait_focus(box)
            x, y = main.blank_point()
            w.x.run(["xdotool", "mousemove", str(x), str(y)])
            normal = watch.settled_shape()
            w.x.key("alt+y")
            watch.shape_other_than(normal)
            expect(os.stat(last).st_mtime_ns == old * 10**9,
                   "the busy pointer came only after the run had ended")
            w.x.wait_window(COUNT_TITLE)
            over_count = watch.settled_shape()
            expect(over_count == normal,
                   f"the pointer over the count message is {over_count}, expected {normal}")
            w.answer_box(COUNT_TITLE)
            expect(watch.settled_shape() == normal, "the pointer stayed busy after the run")
            expect(os.stat(last).st_mtime_ns != old * 10**9, "the run did not reach the last file")
            w.x.wait_focus(main.window)
    finally:
        watch.close()
    main.click_exit()
    expect(run.wait_exit() == 0, "Exit did not end the program with status 0")


def right_clicks(w):
    """A right click opens the options menu only where the dialog itself gets it; on a button
    or an entry field it does nothing, not even move the focus; the same once the window has
    become topmost, which gives it a new native window."""
    run, main = w.open_main()

    def windows():
        return set(w.x.run(["xdotool", "search", "--onlyvisible", "--pid", str(run.pid)],
                           check=False).stdout.split())

    def menu_opens():
        shown = windows()
        x, y = main.blank_point()
        w.x.run(["xdotool", "mousemove", str(x), str(y), "click", "3"])
        wait_until(lambda: windows() - shown, "the options menu to open")
        w.x.key("Escape")
        wait_until(lambda: not windows() - shown, "the options menu to close")

    main.click_new_date_field()
    main.click(89, 96, button=3)  # the New Date field: a menu of its own would take the next
    menu_opens()
    main.click(157, 138, button=3)  # the Exit button
    # Still in the New Date field: three steps back is the File box, whose Space opens its file
    # dialog (from the Exit button they would reach the New Time box instead).
    w.x.key("shift+Tab", "shift+Tab", "shift+Tab", "space")
    w.x.wait_window(FILE_DIALOG_TITLE)
    w.x.key("Escape")
    w.x.wait_gone(FILE_DIALOG_TITLE)
    w.x.wait_focus(main.window)
    w.x.key("ctrl+t")
    keeps_on_top = w.can(KEEP_ON_TOP)
    window = wait_until(lambda: [x for x in w.x.find_windows(MAIN_TITLE)
                                 if not keeps_on_top or
                                 "_NET_WM_STATE_ABOVE" in w.x.net_wm_state(x)],
                        "the main dialog to be topmost")[0]
    main = MainDialog(w.x, window)
    w.x.wait_focus(main.window)
    menu_opens()
    w.x.key("ctrl+x")
    expect(run.wait_exit() == 0, "Ctrl+X did not run Exit")


class RunProbe:
    """zv_run_probe's facts about a run, one line each, in the X server's order."""

    def __init__(self, w, window, key):
        tool = os.path.join(os.path.dirname(w.drop_tool), "zv_run_probe")
        self.child = w.processes.start([tool, str(window), key], env=w.x.env(),
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       stderr=w.x.log, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.facts = []
        self.next_fact(expected="ready")

    def _read(self):
        for line in self.child.stdout:
            self.lines.put(line.strip())
        self.lines.put(None)

    def next_fact(self, timeout=DEFAULT_TIMEOUT, expected=None):
        try:
            fact = self.lines.get(timeout=timeout)
        except queue.Empty:
            fact = None
        if fact is None:
            raise Failure(f"the run probe told nothing more after {self.facts}")
        if expected is not None and fact != expected:
            raise Failure(f"the run probe told {fact!r}, expected {expected!r}")
        self.facts.append(fact)
        return fact

    def arm(self):
        self.child.stdin.write("go\n")
        self.child.stdin.flush()


RUN_FACTS = ["ready", "unmapped", "pong", "focused", "typed", "pong", "window"]


def responsive_run(w):
    """During a long directory run the window answers the window manager's pings, and Enter
    typed meanwhile is taken only after the run: it answers the count message."""
    # Long enough that the probe's two pings and its key go out well before the run ends.
    run, main, last, old = open_on_big_directory(w, RESPONSIVE_RUN_FILES)
    w.enter_stamp(main, date="1999/12/31")
    main.click_restamp()
    box = w.x.wait_window(CONFIRM_TITLE)
    w.x.wait_focus(box)
    probe = RunProbe(w, main.window, "Return")
    probe.arm()
    w.x.key("alt+y")
    while len(probe.facts) < len(RUN_FACTS) and probe.facts == RUN_FACTS[:len(probe.facts)]:
        probe.next_fact(timeout=60)
    step(f"run probe: {probe.facts}")
    expect(probe.facts[:3] == RUN_FACTS[:3],
           f"the ping was answered only once the run had ended: {probe.facts}")
    expect(probe.facts == RUN_FACTS,
           f"the key was not typed during the run, or a ping went unanswered: {probe.facts}")
    try:
        probe.next_fact(timeout=10, expected="closed")
    except Failure:
        raise Failure("the Enter typed during the run was lost: the count message stayed up")
    expect(os.stat(last).st_mtime_ns != old * 10**9, "the run did not reach the last file")
    w.x.wait_focus(main.window)
    expect(not w.x.find_windows(CONFIRM_TITLE), "the Enter typed during the run started another")
    main.click_exit()
    expect(run.wait_exit() == 0, "Exit did not end the program with status 0")


KEY_NAMES = {"/": "slash", ":": "colon"}
# The ways of typing on after a dialog's closing key; the first is the one that leaves the
# program all the time it needs, which the others must come to.
TYPING = ("after a pause", "at once", "queued behind the closing key",
          "stopped once the main dialog has the focus")


def keys_of(text):
    """The key presses that type text."""
    return [KEY_NAMES.get(c, c) for c in text]


class TypingOn:
    """One run through every modal dialog of the main dialog by keys alone: after the closing key
    of each, the keys for the main dialog come as how says."""

    def __init__(self, w, how):
        self.w = w
        self.x = w.x
        self.how = how
        self.run, self.main = w.open_main()
        # The dialog last closed: keys typed at once may open the next one, of the same title,
        # while this one is still on the screen.
        self.closed = None

    def wait_closed(self):
        if self.closed is not None:
            closed = self.closed
            wait_until(lambda: not self.x.is_shown_now(closed), f"window {closed} to close")
            self.closed = None

    def close(self, title, closing, after):
        """Closes the dialog titled title with the key closing, then types after."""
        x = self.x
        self.wait_closed()
        dialog = x.wait_window(title)
        x.wait_focus(dialog)
        self.closed = dialog
        step(f"{self.how}: {closing} in {title}, then {' '.join(after)}")
        if self.how == "after a pause":
            x.key(closing)
            x.wait_gone(title)
            x.wait_focus(self.main.window)
            time.sleep(0.6)  # as a person who waits for the dialog to go
            x.key(*after)
        elif self.how == "at once":
            x.run(["xdotool", "key", closing] + after)  # xdotool's own 12 ms between keys
        elif self.how == "queued behind the closing key":
            # Every key reaches the dialog, which still has the focus, before the program reads
            # the closing one.
            with self.stopped():
                x.run(["xdotool", "key", "--delay", "0", closing] + after)
        else:
            # The program runs on from the closing key until the window manager has given the
            # main dialog the focus; whatever it would do later comes after the keys.
            x.key(closing)
            x.wait_focus(self.main.window)
            with self.stopped():
                x.run(["xdotool", "key", "--delay", "0"] + after)

    @contextlib.contextmanager
    def stopped(self):
        os.kill(self.run.pid, signal.SIGSTOP)
        try:
            yield
        finally:
            os.kill(self.run.pid, signal.SIGCONT)

    def choose(self, title, path):
        self.wait_closed()
        self.x.wait_focus(self.x.wait_window(title))
        # Quoted, the name matches no completion, whose popup would take the closing Return.
        self.x.type_into_empty_field(f'"{path}"')

    def through_every_dialog(self, single, picked):
        x = self.x
        x.key("space")  # the File box has the focus
        self.choose(FILE_DIALOG_TITLE, single)
        # The saved entry switches both boxes on: the date, New Time off, Re-stamp, which asks.
        self.close(FILE_DIALOG_TITLE, "Return",
                   ["Tab"] * 3 + keys_of("2001/02/03") + ["Tab", "space", "Return"])
        # Yes re-stamps the date; New Time on again, its text, Re-stamp, which asks again.
        self.close(CONFIRM_TITLE, "alt+y", ["space", "Tab"] + keys_of("04:05:06") + ["Return"])
        # Yes re-stamps date and time; back to the Directory box, which opens its dialog.
        self.close(CONFIRM_TITLE, "alt+y", ["shift+Tab"] * 4 + ["space"])
        self.choose(DIRECTORY_DIALOG_TITLE, picked)
        # A new time over the old one, Re-stamp: the whole directory is asked about.
        self.close(DIRECTORY_DIALOG_TITLE, "Return",
                   ["Tab"] * 4 + ["shift+Home"] + keys_of("06:07:08") + ["Return"])
        self.wait_closed()
        self.w.answer_box(CONFIRM_TITLE, "alt+y")
        self.close(COUNT_TITLE, "Return", ["ctrl+a" if x.wm.takes("ctrl+F2") else "ctrl+F2"])
        # About leaves the focus on Re-stamp, and the next control is Exit.
        self.close(ABOUT_TITLE, "Return", ["Tab", "space"])
        expect(self.run.wait_exit() == 0, f"{self.how}: Exit did not end the program")


def keys_after_dialogs(w):
    """Keys typed at once after a modal dialog closes (the file dialogs, the questions, the count
    box, About) go where they go after a pause: the same files re-stamped, the same texts saved."""
    data = os.path.join(w.root, "data")
    old = local_epoch(2010, 6, 15, 13, 37, 42)
    single = os.path.join(data, "single", "one.txt")
    whole = [os.path.join(data, "whole", name) for name in ("a.txt", "b.txt")]
    want = ({single: local_epoch(2001, 2, 3, 4, 5, 6),
             **{path: local_epoch(2001, 2, 3, 6, 7, 8) for path in whole}},
            {"DATESTAMP": "2001/02/03", "TIMESTAMP": "06:07:08"})
    wrong = {}
    for how in TYPING:
        for path in [single] + whole:
            make_file(path, old)
        w.write_ini("[Flags]\nPROMPT=1\nSTAMPSAVE=1\n")
        TypingOn(w, how).through_every_dialog(single, whole[1])
        ini = w.read_ini()
        got = ({path: os.stat(path).st_mtime_ns // 10**9 for path in [single] + whole},
               {key: ini.get("Processing", key, fallback=None) for key in want[1]})
        step(f"{how}: {got}")
        if got != want:
            wrong[how] = got
    expect(not wrong, f"expected {want}, got {wrong}")


SCENARIOS = (pasted_entries, drop_activates, dropped_byte_names, busy_pointer, responsive_run,
             right_clicks, keys_after_dialogs)
