"""The X session and the person at the keyboard: the X display, xdotool and polling helpers.

Every wait polls every 20 ms under a bounded timeout, and every process started here is ended
by its own process id.
"""

import ctypes
import os
import re
import select
import signal
import socket
import subprocess
import time

POLL_INTERVAL = 0.02
DEFAULT_TIMEOUT = 15.0
SWITCHER_REACH = 6  # windows a person steps through in the window switcher

# What a window manager may be unable to do at all, by the names the scenarios ask for.
ICONIFY = "iconify"
KEEP_ON_TOP = "keep on top"
ACTIVATE_ON_REQUEST = "activate on request"
PLACE_BEFORE_MAPPING = "place a window by a frame it has not yet drawn"


class Failure(Exception):
    """A scenario step that did not happen as a person would see it."""


def expect(condition, message):
    if not condition:
        raise Failure(message)


def socket_answers(path):
    """Whether something accepts connections on the local socket at path."""
    probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    probe.settimeout(1)
    try:
        probe.connect(path)
        return True
    except OSError:
        return False
    finally:
        probe.close()


def _die_with_parent():
    # A harness killed from outside must not leave an X server behind.
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


_started = time.monotonic()


def step(text):
    """One line of the scenario's story, printed when the test fails."""
    print(f"[{time.monotonic() - _started:6.2f}] {text}", flush=True)


def wait_until(predicate, what, timeout=DEFAULT_TIMEOUT):
    """Polls predicate until it gives a true value, which is returned."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(POLL_INTERVAL)


class Processes:
    """Every child of a scenario, so that cleanup can end each by its pid."""

    def __init__(self):
        self._children = []

    def start(self, argv, **kwargs):
        child = subprocess.Popen(argv, preexec_fn=_die_with_parent, **kwargs)
        self._children.append(child)
        return child

    def stop_all(self):
        for child in reversed(self._children):
            if child.poll() is None:
                child.terminate()
        for child in reversed(self._children):
            try:
                child.wait(timeout=3)
            except subprocess.TimeoutExpired:
                os.kill(child.pid, signal.SIGKILL)
                child.wait(timeout=3)


class XSession:
    """A private X display with a window manager, driven through the X tools."""

    def __init__(self, processes, home, runtime_dir, log, window_manager):
        self.processes = processes
        self.home = home
        self.runtime_dir = runtime_dir
        self.log = log
        self.display = None
        self.extra_env = {}  # what the window manager's session adds: its bus, XAUTHORITY
        self.picture_display = None  # where the screen's picture is taken, when not display
        self.activate_tool = "zv_activate"  # the pager stand-in; the world says where it is
        self.wm = window_manager(self)

    def start(self):
        self.wm.start()

    def stop(self):
        self.wm.stop()

    def start_xvfb(self, size="1280x1024"):
        read_end, write_end = os.pipe()
        self.processes.start(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        os.close(write_end)
        self.display = ":" + self._read_display_number(read_end)
        os.close(read_end)

    @staticmethod
    def _read_display_number(fd, timeout=15.0):
        deadline = time.monotonic() + timeout
        text = b""
        while not text.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([fd], [], [], remaining)[0]:
                raise Failure("Xvfb did not report its display number")
            chunk = os.read(fd, 64)
            if not chunk:
                raise Failure("Xvfb ended before reporting its display number")
            text += chunk
        return text.decode().strip()

    def env(self, **extra):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "DISPLAY": self.display,
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "LANG": "C.UTF-8",
            **self.extra_env,
        }
        # The window managers' and Qt's debug output, when a run asks for it.
        for passed in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LD_LIBRARY_PATH", "QT_LOGGING_RULES",
                       "MUTTER_VERBOSE", "MUTTER_DEBUG"):
            if passed in os.environ:
                env[passed] = os.environ[passed]
        env.update(extra)
        return env

    def run(self, argv, check=True, timeout=10.0):
        result = subprocess.run(argv, env=self.env(), capture_output=True, text=True,
                                timeout=timeout)
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed: {result.stderr.strip()}")
        return result

    def window_manager_ready(self):
        # An X server started on demand (mutter's XWayland) answers its first client only once
        # it runs, which on a busy machine may take longer than one call's timeout.
        try:
            out = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False).stdout
        except subprocess.TimeoutExpired:
            return False
        return "window id" in out

    # Windows.

    def find_windows(self, pattern, visible_only=True):
        """Windows titled pattern; visible ones are mapped and not minimised, as some window
        managers keep a minimised window mapped."""
        argv = ["xdotool", "search"] + (["--onlyvisible"] if visible_only else [])
        out = self.run(argv + ["--name", pattern], check=False).stdout
        found = [int(w) for w in out.split()]
        if visible_only:
            found = [w for w in found if "_NET_WM_STATE_HIDDEN" not in self.net_wm_state(w)]
        return found

    def wait_window(self, pattern, timeout=DEFAULT_TIMEOUT):
        found = wait_until(lambda: self.find_windows(pattern), f"a window titled {pattern}",
                           timeout)
        step(f"window {found} titled {pattern}")
        if len(found) != 1:
            raise Failure(f"{len(found)} windows titled {pattern}, expected one")
        return found[0]

    def wait_gone(self, pattern, timeout=DEFAULT_TIMEOUT):
        wait_until(lambda: not self.find_windows(pattern), f"no window titled {pattern}", timeout)

    def active_window(self):
        """The window that the window manager names active (_NET_ACTIVE_WINDOW)."""
        out = self.run(["xdotool", "getactivewindow"], check=False).stdout.strip()
        return int(out) if out.isdigit() else None

    def own_selection(self, selection, text):
        """Makes xclip the owner of an X selection ("primary" or "clipboard") serving text."""
        child = self.processes.start(["xclip", "-quiet", "-selection", selection],
                                     env=self.env(), stdin=subprocess.PIPE,
                                     stdout=self.log, stderr=self.log)
        child.stdin.write(text.encode())
        child.stdin.close()
        wait_until(lambda: self.selection_text(selection) == text,
                   f"xclip to serve the {selection} selection")

    def selection_text(self, selection="primary"):
        """What the owner of an X selection serves now; empty when nobody owns it."""
        out = self.run(["xclip", "-o", "-selection", selection], check=False)
        return out.stdout if out.returncode == 0 else ""

    def activate(self, window):
        """Asks the window manager to activate window and waits for its focus; where it does not
        act on that request, the person goes to it with the window switcher."""
        if self.wm.can(ACTIVATE_ON_REQUEST):
            # A request for a window already active changes nothing a scenario can wait for, and
            # a manager that handles it late takes it as the user's latest action, after what
            # the scenario does next (KWin then refused that the focus).
            if self.active_window() == window:
                return
            self.request_activation(window)
            self.wait_focus(window)
            return
        for presses in range(1, SWITCHER_REACH + 1):
            step(f"the window switcher, {presses} steps, for window {window}")
            self.wm.switch_windows(presses)
            try:
                self.wait_focus(window, timeout=1)
                return
            except Failure:
                continue
        raise Failure(f"the window switcher did not reach window {window}")

    def request_activation(self, window):
        """Asks for window as a pager or task bar does on a click, with the click's time."""
        self.run([self.activate_tool, str(window)])

    def focused_window(self):
        out = self.run(["xdotool", "getwindowfocus"], check=False).stdout.strip()
        return int(out) if out.isdigit() else None

    def wait_focus(self, window, timeout=DEFAULT_TIMEOUT):
        """The focus on window and the window manager naming it active, as a person sees it.
        Qt gives a window it activates the focus itself, before the manager has done with the
        activation: keys typed then may go where the manager puts the focus next, and the
        window may not yet stand where the manager puts it."""
        # Keys sent while a closing dialog hands the focus back would be lost.
        wait_until(lambda: self.focused_window() == window, f"the focus on window {window}",
                   timeout)
        wait_until(lambda: self.active_window() == window,
                   f"the window manager to name window {window} active", timeout)
        self.wm.settle(window)

    def geometry(self, window):
        """Client area on the screen (x, y, width, height) and the map state."""
        out = self.run(["xwininfo", "-id", str(window)]).stdout

        def field(name):
            match = re.search(rf"^\s*{name}:\s*(\S+)", out, re.MULTILINE)
            if not match:
                raise Failure(f"xwininfo gave no {name} for window {window}")
            return match.group(1)

        rect = tuple(int(field(n)) for n in
                     ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
        return rect, field("Map State")

    def property_text(self, window, name):
        return self.run(["xprop", "-id", str(window), name], check=False).stdout

    def net_wm_state(self, window):
        return set(re.findall(r"_NET_WM_STATE_\w+", self.property_text(window, "_NET_WM_STATE")))

    def frame_extents(self, window):
        """Left, right, top, bottom of the window manager's frame: as it tells them, or, where
        it tells none (weston), as its frame window stands around the client, less the margin
        of invisible shadow that window holds."""
        numbers = re.findall(r"-?\d+", self.property_text(window, "_NET_FRAME_EXTENTS"))
        if len(numbers) >= 4:
            return tuple(int(n) for n in numbers[:4])
        tree = self.run(["xwininfo", "-tree", "-id", str(window)], check=False).stdout
        root = re.search(r"Root window id: (0x[0-9a-f]+)", tree)
        parent = re.search(r"Parent window id: (0x[0-9a-f]+)", tree)
        if not root or not parent or root.group(1) == parent.group(1):
            return (0, 0, 0, 0)
        (x, y, width, height), _ = self.geometry(window)
        (fx, fy, fwidth, fheight), _ = self.geometry(int(parent.group(1), 16))
        shadow = self.wm.frame_shadow
        return (x - fx - shadow, fx + fwidth - x - width - shadow, y - fy - shadow,
                fy + fheight - y - height - shadow)

    def outer_frame(self, window):
        """The window's rectangle on the screen, the window manager's frame included."""
        (x, y, width, height), _ = self.geometry(window)
        left, right, top, bottom = self.frame_extents(window)
        return x - left, y - top, width + left + right, height + top + bottom

    def wm_state(self, window):
        """The ICCCM state the window manager gives the window: Normal, Iconic, or None while it
        is not managed (not yet mapped, or withdrawn)."""
        match = re.search(r"window state: (\w+)", self.property_text(window, "WM_STATE"))
        return match.group(1) if match else None

    def is_minimised(self, window):
        """Iconified by the window manager; a window not yet mapped is not."""
        if "_NET_WM_STATE_HIDDEN" in self.net_wm_state(window):
            return True
        return self.wm_state(window) == "Iconic" and self.geometry(window)[1] != "IsViewable"

    def is_shown_now(self, window):
        """Whether window is shown, as is_shown, and not when it no longer exists."""
        try:
            return self.is_shown(window)
        except Failure:
            return False

    def is_shown(self, window):
        return self.geometry(window)[1] == "IsViewable" and \
            "_NET_WM_STATE_HIDDEN" not in self.net_wm_state(window)

    # The person.

    def key(self, *keys):
        step(f"key {' '.join(keys)}")
        self.run(["xdotool", "key", "--delay", "40"] + list(keys))

    def wm_key(self, *keys):
        """Keys the window manager acts on, pressed and acted on."""
        self.wm.press_keys(keys)

    def type_text(self, text):
        step(f"type {text!r}")
        self.run(["xdotool", "type", "--delay", "40", "--", text])

    def type_into_empty_field(self, text, attempts=3):
        """Types text into the focused one-line field, empty until now, and reads back what
        arrived through the selection: a key lost on a busy machine is typed again. The field
        is left as typing leaves it, the cursor after the text."""
        for attempt in range(attempts):
            self.type_text(text)  # again: over the selected text that came out wrong
            self.key("shift+Home")
            try:
                wait_until(lambda: self.selection_text() == text,
                           f"the field to hold {text!r}", timeout=3)
                break
            except Failure:
                step(f"the field holds {self.selection_text()!r} after attempt {attempt + 1}")
        else:
            raise Failure(f"{text!r} did not arrive in the field in {attempts} attempts")
        self.key("End")

    def click(self, window, x, y, button=1):
        step(f"click {x},{y} in window {window} with button {button}")
        (left, top, _, _), _ = self.geometry(window)
        self.point_at(left + x, top + y)
        self.run(["xdotool", "click", str(button)])

    def pointer(self):
        out = self.run(["xdotool", "getmouselocation", "--shell"]).stdout
        return tuple(int(v) for v in re.findall(r"^[XY]=(-?\d+)", out, re.MULTILINE))

    def point_at(self, x, y, attempts=3):
        """Moves the pointer to x, y and sees it there: under XWayland the compositor may put
        it back where its own pointer is when a window maps or unmaps below it."""
        for _ in range(attempts):
            self.run(["xdotool", "mousemove", str(x), str(y)])
            time.sleep(POLL_INTERVAL)
            if self.pointer() == (x, y):
                return
        raise Failure(f"the pointer does not stay at {x},{y}: it is at {self.pointer()}")

    def screenshot(self, path):
        env = self.env(DISPLAY=self.picture_display) if self.picture_display else self.env()
        result = subprocess.run(["import", "-window", "root", path], env=env,
                                capture_output=True, text=True, timeout=20.0)
        if result.returncode != 0:
            raise Failure(f"import took no picture: {result.stderr.strip()}")

    def grab(self, crop, window):
        """The pixels of a screen rectangle inside window, to compare what two moments showed.
        Taken from the window itself: the root window of a rootless XWayland has no pixels."""
        (left, top, _, _), _ = self.geometry(window)
        x, y, w, h = crop
        result = subprocess.run(["import", "-window", str(window), "-crop",
                                 f"{w}x{h}+{x - left}+{y - top}", "+repage", "ppm:-"],
                                env=self.env(), capture_output=True, timeout=20.0)
        if result.returncode != 0:
            raise Failure(f"import could not grab window {window}: {result.stderr.strip()}")
        return result.stdout


# The dialog font's base units in pixels (average character width, height): a template's dialog
# unit is a quarter of the width and an eighth of the height.
DIALOG_BASE_UNITS = (7, 13)


class DialogWindow:
    """A dialog on the screen, addressed in the dialog units of its template: where the controls
    stand, whatever size the window manager left the client area."""

    def __init__(self, session, window, units, title):
        self.session = session
        self.window = window
        self.units = units  # template width and height in dialog units
        self._expect_template_size(title)

    def to_pixels(self, ux, uy):
        return round(ux * DIALOG_BASE_UNITS[0] / 4), round(uy * DIALOG_BASE_UNITS[1] / 8)

    def _expect_template_size(self, title):
        want = self.to_pixels(*self.units)

        def size():
            return self.session.geometry(self.window)[0][2:]
        try:
            wait_until(lambda: size() == want, f"the {title} to have its template's size",
                       timeout=3)
        except Failure:
            raise Failure(f"the {title}'s client area is {size()[0]}x{size()[1]}, its template "
                          f"makes {want[0]}x{want[1]}")

    def click(self, ux, uy, button=1):
        x, y = self.to_pixels(ux, uy)
        (_, _, width, height), _ = self.session.geometry(self.window)
        if not (0 <= x < width and 0 <= y < height):
            raise Failure(f"the control at {x},{y} lies outside the client area, now "
                          f"{width}x{height} (its template makes "
                          f"{'x'.join(map(str, self.to_pixels(*self.units)))})")
        self.session.click(self.window, x, y, button)

    def screen_rect(self, ux, uy, uw, uh):
        (left, top, _, _), _ = self.session.geometry(self.window)
        x0, y0 = self.to_pixels(ux, uy)
        x1, y1 = self.to_pixels(ux + uw, uy + uh)
        return left + x0, top + y0, x1 - x0, y1 - y0
