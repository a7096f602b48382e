"""One scenario's world: its temporary directories, the program's runs and the settings file."""

import calendar
import configparser
import os
import shutil
import subprocess
import time

from harness import (DEFAULT_TIMEOUT, ICONIFY, DialogWindow, Failure, Processes,
                     XSession, step, wait_until)

# A fixed zone east of Greenwich, so that a stamp taken in UTC or in the machine's zone shows.
PROGRAM_TZ = "ZVT-3"
PROGRAM_TZ_OFFSET = 3 * 3600

INTRO_TITLE = r"^Quillmere$"
MAIN_TITLE = r"^ZARVELIN: Specify Target\(s\) & New Information$"
FILE_DIALOG_TITLE = r"^Select a Target File for re-Stamping$"
DIRECTORY_DIALOG_TITLE = r"^Select any File to choose the Target Directory for re-Stamping$"
CONFIRM_TITLE = r"^Confirm Date/Time-Stamp Modification$"
COUNT_TITLE = r"^Directory Modification Complete$"
INIT_ERROR_TITLE = r"^Program Initialization Error$"
ABOUT_TITLE = r"^Some Information About ZARVELIN\.EXE$"

MAIN_UNITS = (240, 154)
INTRO_UNITS = (230, 180)


def local_epoch(year, month, day, hour=0, minute=0, second=0):
    """The instant that a wall-clock time names in the program's zone."""
    return calendar.timegm((year, month, day, hour, minute, second)) - PROGRAM_TZ_OFFSET


def make_file(path, stamp, mode=0o644):
    """A small file with stamp as its access and modification time."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("data\n")
    os.utime(path, ns=(stamp * 10**9, stamp * 10**9))
    os.chmod(path, mode)


class MainDialog(DialogWindow):
    """The main dialog's controls at the centres of their template rectangles."""

    def __init__(self, session, window):
        super().__init__(session, window, MAIN_UNITS, "main dialog")

    def click_file_box(self):
        self.click(93, 13)

    def click_directory_box(self):
        self.click(202, 13)

    def click_new_date_box(self):
        self.click(39, 97)

    def click_new_time_box(self):
        self.click(159, 97)

    def click_new_date_field(self):
        self.click(89, 96)

    def click_new_time_field(self):
        self.click(205, 96)

    def middle_click_new_date_field(self):
        self.click(89, 96, button=2)

    def click_restamp(self):
        self.click(82, 138)

    def click_exit(self):
        self.click(157, 138)

    def current_stamp_rect(self):
        """The Current Date and Current Time fields together, in screen pixels."""
        return self.screen_rect(67, 55, 156, 12)

    def blank_point(self):
        """A point of the dialog itself, left of the Re-stamp button, in screen pixels."""
        (left, top, _, _), _ = self.session.geometry(self.window)
        x, y = self.to_pixels(20, 138)
        return left + x, top + y


class Run:
    """One start of the program."""

    def __init__(self, world, child, log_path):
        self.world = world
        self.child = child
        self.log_path = log_path

    @property
    def pid(self):
        return self.child.pid

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        try:
            return self.child.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program (pid {self.pid}) did not end within {timeout:.0f} s"
                          f"{self.stacks()}")

    def stacks(self):
        """Where each thread of the running program stands, for the story of a failure."""
        if shutil.which("gdb") is None:
            return ""
        try:
            out = subprocess.run(["gdb", "-p", str(self.pid), "-batch", "-nx",
                                  "-ex", "thread apply all bt 20"],
                                 capture_output=True, text=True, timeout=30).stdout
        except subprocess.TimeoutExpired:
            return ""
        frames = [line for line in out.splitlines() if line.startswith(("#", "Thread "))]
        return "; its threads:\n" + "\n".join(frames) if frames else ""

    def kill(self):
        os.kill(self.pid, 9)
        self.child.wait(timeout=5)


class World:
    """Temporary directories, the X session and the program's runs of one scenario."""

    def __init__(self, name, root, program, drop_tool, artifacts, window_manager, options=None):
        self.name = name
        self.options = options  # the command line, for scenarios that need more of it
        self.root = root
        self.program = program
        self.drop_tool = drop_tool
        self.artifacts = artifacts
        self.processes = Processes()
        self.runs = []
        self.home = self.make_dir("home")
        self.runtime_dir = self.make_dir("run")
        os.chmod(self.runtime_dir, 0o700)
        self.workdir = self.make_dir("work")
        os.makedirs(artifacts, exist_ok=True)
        self.x_log_path = os.path.join(artifacts, f"{name}.x.log")
        self.x_log = open(self.x_log_path, "w")
        self.x = XSession(self.processes, self.home, self.runtime_dir, self.x_log,
                          window_manager)
        # Built beside the drop tool.
        self.x.activate_tool = os.path.join(os.path.dirname(drop_tool), "zv_activate")

    def make_dir(self, *parts):
        path = os.path.join(self.root, *parts)
        os.makedirs(path, exist_ok=True)
        return path

    def ini_path(self, directory=None):
        return os.path.join(directory or self.workdir, "ZARVELIN.INI")

    def write_ini(self, text, directory=None):
        with open(self.ini_path(directory), "w") as f:
            f.write(text)

    def read_ini(self, directory=None):
        path = self.ini_path(directory)
        if not os.path.exists(path):
            raise Failure(f"no settings file at {path}")
        parser = configparser.ConfigParser(strict=False, interpolation=None)
        parser.optionxform = str.upper
        parser.read(path)
        return parser

    def start(self, program=None, cwd=None, env=None, args=()):
        log_path = os.path.join(self.artifacts, f"{self.name}.run{len(self.runs) + 1}.log")
        log = open(log_path, "w")
        if env is None:
            env = self.x.env(XDG_RUNTIME_DIR=self.runtime_dir, TZ=PROGRAM_TZ,
                             QT_QPA_PLATFORM="xcb")
        child = self.processes.start([program or self.program, *args], cwd=cwd or self.workdir,
                                     env=env, stdin=subprocess.DEVNULL, stdout=log,
                                     stderr=log)
        log.close()
        run = Run(self, child, log_path)
        self.runs.append(run)
        return run

    def continue_intro(self):
        intro = self.x.wait_window(INTRO_TITLE)
        self.x.wait_focus(intro)
        self.x.key("Return")  # Continue is the default button
        self.x.wait_gone(INTRO_TITLE)

    def open_main(self, run=None):
        """Starts the program (unless run is given) and goes through the intro to the main dialog."""
        run = run or self.start()
        self.continue_intro()
        main = MainDialog(self.x, self.x.wait_window(MAIN_TITLE))
        self.x.wait_focus(main.window)
        return run, main

    def choose_in_file_dialog(self, title, path, owner):
        dialog = self.x.wait_window(title)
        self.x.wait_focus(dialog)
        self.x.type_into_empty_field(path)
        # A completion popup may take the first Return; a second one then accepts the name.
        for _ in range(3):
            self.x.key("Return")
            try:
                self.x.wait_gone(title, timeout=3)
                break
            except Failure:
                continue
        else:
            raise Failure(f"the file dialog did not accept {path}")
        self.x.wait_focus(owner.window)

    def answer_box(self, title, key="Return"):
        box = self.x.wait_window(title)
        self.x.wait_focus(box)
        self.x.key(key)
        self.x.wait_gone(title)

    def enter_stamp(self, main, date=None, time_text=None):
        """Ticks New Date and/or New Time and types their texts into the empty fields, as a
        person would."""
        if date is not None:
            main.click_new_date_box()
            main.click_new_date_field()
            self.x.type_into_empty_field(date)
        if time_text is not None:
            main.click_new_time_box()
            main.click_new_time_field()
            self.x.type_into_empty_field(time_text)

    def can(self, what):
        """Whether the window manager does what (ICONIFY, KEEP_ON_TOP, ...); where it cannot,
        the scenario's story says so."""
        if self.x.wm.can(what):
            return True
        step(self.x.wm.limit(what))
        return False

    def minimise(self, window, what="the main dialog"):
        """Minimises window through the window manager, as its caption's button does; False
        where the window manager cannot iconify."""
        if not self.can(ICONIFY):
            return False
        self.x.run(["xdotool", "windowminimize", str(window)])
        wait_until(lambda: self.x.is_minimised(window), f"{what} to be minimised")
        return True

    def restore(self, window, what="the main dialog"):
        """Restores a minimised window as a task bar does, by activating it."""
        self.x.request_activation(window)
        wait_until(lambda: self.x.is_shown(window), f"{what} to be restored")

    def wait_started_minimised(self, window, what="the main dialog"):
        """A window the program starts minimised: True once it is; where the window manager
        cannot iconify, False once it shows."""
        if not self.can(ICONIFY):
            wait_until(lambda: self.x.is_shown(window), f"{what} to show")
            return False
        wait_until(lambda: self.x.is_minimised(window), f"{what} to start minimised")
        return True

    def command_key(self, first, twin):
        """A command's first key, or its Ctrl+letter twin where the desktop takes the first."""
        taken = self.x.wm.takes(first)
        if taken:
            step(f"{first} is {taken} here: {twin}")
        self.x.key(twin if taken else first)

    def open_about(self):
        self.command_key("ctrl+F2", "ctrl+a")

    def close_about(self, main_window):
        """OK in the About dialog, which gives the main dialog back with the focus."""
        self.x.key("Return")
        self.x.wait_gone(ABOUT_TITLE)
        wait_until(lambda: self.x.is_shown(main_window), "the main dialog to come back after About")
        self.x.wait_focus(main_window)

    def drop_files(self, main, *paths, wild_time=False):
        """Drops files on the main dialog's background, as a file manager would; with wild_time
        the drop names a time of no clock the server keeps, as one file manager's does."""
        x, y = main.blank_point()
        wild = ["--wild-time"] if wild_time else []
        result = subprocess.run([self.drop_tool, *wild, str(main.window), str(x), str(y), *paths],
                                env=self.x.env(), capture_output=True, text=True, timeout=30)
        if result.returncode != 0:
            raise Failure(f"the drop of {paths} failed: {result.stderr.strip()}")

    def wait_mtime(self, path, expected, timeout=DEFAULT_TIMEOUT):
        wait_until(lambda: os.stat(path).st_mtime_ns == expected * 10**9,
                   f"{path} to carry the stamp {time.ctime(expected)} UTC", timeout)

    def fail_report(self, error):
        shot = os.path.join(self.artifacts, f"{self.name}.png")
        try:
            self.x.screenshot(shot)
            print(f"screenshot: {shot}")
        except Exception as shot_error:  # the X server may be gone already
            print(f"no screenshot: {shot_error}")
        print(f"FAILED {self.name}: {error}")
        status = self.x.wm.ended()
        if status is not None:
            print(f"the window manager, {self.x.wm.name}, ended with status {status}")
        try:
            self.print_windows()
        except Exception as list_error:  # as for the screenshot
            print(f"no window list: {list_error}")
        for path in [self.x_log_path] + [r.log_path for r in self.runs]:
            with open(path) as f:
                text = f.read().strip()
            if text:
                print(f"--- {path}\n{text}")

    def print_windows(self):
        """Every window of the program's runs as the window manager has it, mapped or not."""
        for run in self.runs:
            if run.child.poll() is not None:
                print(f"pid {run.pid} ended with status {run.child.returncode}")
                continue
            out = self.x.run(["xdotool", "search", "--pid", str(run.pid)], check=False).stdout
            for window in (int(w) for w in out.split()):
                title = self.x.run(["xdotool", "getwindowname", str(window)],
                                   check=False).stdout.strip()
                if not title:
                    continue
                rect, mapped = self.x.geometry(window)
                print(f"window {window} of pid {run.pid} {title!r}: {rect} {mapped} "
                      f"WM_STATE {self.x.wm_state(window)} {sorted(self.x.net_wm_state(window))}")

    def close(self):
        self.x.stop()
        self.processes.stop_all()
        self.x_log.close()
        shutil.rmtree(self.root, ignore_errors=True)
