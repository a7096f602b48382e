"""The parts of a desktop beyond X: a D-Bus session with the accessibility bus, and a headless
Wayland compositor with or without XWayland.

Every process is started through the scenario's Processes and ended by its pid; what one of
them starts in turn is ended by its pid too.
"""

import glob
import json
import os
import re
import select
import signal
import subprocess
import tempfile
import time

from harness import DEFAULT_TIMEOUT, Failure, step, wait_until
from picture import Picture

ATSPI_PROBE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_probe.py")
DEBIAN_PYTHON = "/usr/bin/python3"  # pyatspi is a Debian module
LIBEXEC_DIRS = ("/usr/libexec", "/usr/lib/at-spi2-core")

SESSION_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>{listen}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class SkipScenario(Exception):
    """Something outside the program's and the test's control is not available here."""


def libexec(name):
    for directory in LIBEXEC_DIRS:
        path = os.path.join(directory, name)
        if os.access(path, os.X_OK):
            return path
    raise Failure(f"{name} not found in {', '.join(LIBEXEC_DIRS)} (make deps installs at-spi2-core)")


def descendants(pid):
    """Every living process below pid, children first listed first."""
    found = []
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            children = [int(c) for c in f.read().split()]
    except OSError:
        return found
    for child in children:
        found.append(child)
        found.extend(descendants(child))
    return found


def end_pids(pids):
    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass


class LineReader:
    """Lines from a pipe, each waited for under a bounded timeout."""

    def __init__(self, fd):
        self.fd = fd
        self._buffer = b""

    def line(self, what, timeout=DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while b"\n" not in self._buffer:
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([self.fd], [], [], remaining)[0]:
                raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
            chunk = os.read(self.fd, 4096)
            if not chunk:
                raise Failure(f"the pipe closed while waiting for {what}")
            self._buffer += chunk
        line, self._buffer = self._buffer.split(b"\n", 1)
        return line.decode().strip()


class SessionBus:
    """A private D-Bus session bus without service activation: what runs on it is started by
    the scenario, and ended by its pid."""

    def __init__(self, processes, home, log):
        self.processes = processes
        self.home = home
        self.log = log
        self.address = None
        self.child = None

    def start(self, base_env, socket=None):
        """Listens at the socket path given (the user's bus at $XDG_RUNTIME_DIR/bus), else in
        a directory of its own."""
        directory = tempfile.mkdtemp(prefix="bus-", dir=self.home)
        config = os.path.join(directory, "session-bus.conf")
        with open(config, "w") as f:
            f.write(SESSION_BUS_CONFIG.format(
                listen=f"unix:path={socket}" if socket else f"unix:dir={directory}"))
        read_end, write_end = os.pipe()
        self.child = self.processes.start(
            ["dbus-daemon", "--config-file", config, "--nofork", f"--print-address={write_end}"],
            env=base_env, pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=self.log,
            stderr=self.log)
        os.close(write_end)
        self.address = LineReader(read_end).line("the session bus to report its address")
        os.close(read_end)

    def call(self, argv, address=None):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
               "DBUS_SESSION_BUS_ADDRESS": self.address}
        bus = ["--address", address] if address else ["--session"]
        result = subprocess.run(["gdbus", "call"] + bus + argv, env=env, capture_output=True,
                                text=True, timeout=10)
        return result.stdout if result.returncode == 0 else ""

    def has_owner(self, name, address=None):
        return "true" in self.call(
            ["--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
             "--method", "org.freedesktop.DBus.NameHasOwner", name], address)

    def stop(self):
        if self.child and self.child.poll() is None:
            self.child.terminate()


class AccessibilityBus:
    """A private D-Bus session with the AT-SPI bus and its registry, as a desktop starts them."""

    def __init__(self, processes, home, log):
        self.processes = processes
        self.home = home
        self.log = log
        self.session = SessionBus(processes, home, log)
        self.address = None
        self._env = {}
        self._started = []

    def env(self, base):
        return {**base, "DBUS_SESSION_BUS_ADDRESS": self.address}

    def start(self, base_env, socket=None):
        self.session.start(base_env, socket)
        self.address = self.session.address
        self._started.append(self.session.child)
        self._env = self.env(base_env)
        self._started.append(self.processes.start(
            [libexec("at-spi-bus-launcher"), "--launch-immediately"], env=self._env,
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log))
        a11y = wait_until(self._a11y_address, "the accessibility bus")
        # The registry is started here rather than by bus activation, so it is ours to end.
        self._started.append(self.processes.start(
            [libexec("at-spi2-registryd")], env=self._env,
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log))
        wait_until(lambda: self.session.has_owner("org.a11y.atspi.Registry", a11y),
                   "the accessibility registry")
        step(f"session bus {self.address}, accessibility bus {a11y}")

    def _a11y_address(self):
        match = re.search(r"'([^']+)'", self.session.call(
            ["--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
             "--method", "org.a11y.Bus.GetAddress"]))
        return match.group(1) if match else None

    def stop(self):
        # The launcher's own bus daemon is its child: end it by its pid as well.
        pids = [p for child in self._started for p in descendants(child.pid)]
        for child in reversed(self._started):
            if child.poll() is None:
                child.terminate()
        end_pids(pids)

    # The assistive-technology client.

    def probe(self, pid, *args):
        result = subprocess.run([DEBIAN_PYTHON, ATSPI_PROBE, "--pid", str(pid)] + list(args),
                                env=self._env, capture_output=True, text=True, timeout=30)
        if result.returncode == 2:
            raise Failure(f"the AT-SPI client cannot run: {result.stderr.strip()}")
        return result

    def listen_to_checks(self, pid, seconds):
        """A screen reader's ear for check-state changes: the process, to be ended by its pid,
        and the reader of its lines."""
        listener = self.processes.start(
            [DEBIAN_PYTHON, ATSPI_PROBE, "--pid", str(pid), "checks", str(seconds)],
            env=self._env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=self.log)
        lines = LineReader(listener.stdout.fileno())
        if lines.line("the AT-SPI listener to start") != "ready":
            raise Failure("the AT-SPI listener did not start")
        return listener, lines

    def windows(self, pid):
        result = self.probe(pid, "tree")
        return json.loads(result.stdout) if result.returncode == 0 else []

    def wait_window(self, pid, name, timeout=DEFAULT_TIMEOUT):
        def shown():
            found = [w for w in self.windows(pid) if w["name"] == name and w["children"]]
            return found[0] if len(found) == 1 else None
        window = wait_until(shown, f"AT-SPI to show a window named {name!r}", timeout)
        step(f"AT-SPI shows {window['role']} {name!r} with {len(window['children'])} children")
        return window

    def write(self, pid, window, field, how, text):
        """What the field holds after a screen reader set its text or inserted text at its
        caret."""
        step(f"AT-SPI {how} {text!r} in {field!r}")
        result = self.probe(pid, "write", window, field, how, text)
        if result.returncode != 0:
            raise Failure(f"no field {field!r} in {window!r} to write: {result.stderr.strip()}")
        return json.loads(result.stdout)

    def press(self, pid, window, button):
        step(f"AT-SPI press {button!r} in {window!r}")
        try:
            wait_until(lambda: self.probe(pid, "press", window, button).returncode == 0,
                       f"a button {button!r} in {window!r} to press")
        except Failure as error:
            seen = [(w["role"], w["name"], len(w["children"])) for w in self.windows(pid)]
            raise Failure(f"{error}; AT-SPI shows {seen}")


class WestonSession:
    """A headless Weston compositor; with xwayland, an X server beside it."""

    WIDTH, HEIGHT = 1280, 1024

    def __init__(self, processes, runtime_dir, log_path, xwayland):
        self.processes = processes
        self.runtime_dir = runtime_dir
        self.log_path = log_path
        self.xwayland = xwayland
        self.socket = None
        self.display = None
        self._child = None

    def start(self):
        # The scenario runs in X sockets of its own, so weston's XWayland display is its own;
        # its first client starts XWayland, which then must be up before the session's parts
        # that look for an X display at start-up (the accessibility registry).
        self._start_once()
        if self.xwayland and not self._x_is_westons():
            raise Failure(f"{self.display} is not weston's XWayland")
        step(f"weston on {self.socket}" + (f", XWayland on {self.display}" if self.display else ""))

    def _x_is_westons(self):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": self.display}

        def wm_name():
            check = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                   capture_output=True, text=True, timeout=10).stdout
            match = re.search(r"window id # (0x[0-9a-f]+)", check)
            if not match:
                return None
            named = subprocess.run(["xprop", "-id", match.group(1), "_NET_WM_NAME"], env=env,
                                   capture_output=True, text=True, timeout=10).stdout
            return named if " = " in named else None
        # The first client starts XWayland, whose window manager then announces itself.
        name = wait_until(lambda: wm_name() or None, f"a window manager on {self.display}")
        if "Weston WM" not in name:
            step(f"{self.display} has the window manager {name.strip()}")
            return False
        return True

    def _start_once(self):
        self.socket = f"zv-wayland-{os.getpid()}-{time.monotonic_ns()}"
        self.display = None
        # weston appends to its log, where the display number is read from.
        if os.path.exists(self.log_path):
            os.remove(self.log_path)
        # --debug lets weston-screenshooter take the picture of the output.
        argv = ["weston", "--backend=headless-backend.so", "--no-config", "--use-pixman",
                f"--width={self.WIDTH}", f"--height={self.HEIGHT}", f"--socket={self.socket}",
                f"--log={self.log_path}", "--debug"] + (["--xwayland"] if self.xwayland else [])
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "XDG_RUNTIME_DIR": self.runtime_dir}
        self._child = self.processes.start(argv, env=env, stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        socket_path = os.path.join(self.runtime_dir, self.socket)
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while not os.path.exists(socket_path) or (self.xwayland and self.display is None):
            if self._child.poll() is not None:
                # Weston could not start at all here (no shared memory, no backend): not ours.
                raise SkipScenario(f"weston ended with status {self._child.returncode}: "
                                   f"{self._log_tail()}")
            if time.monotonic() > deadline:
                raise Failure(f"weston did not open its socket: {self._log_tail()}")
            if self.xwayland:
                self.display = self._x_display()
            time.sleep(0.05)

    def _log_tail(self):
        try:
            with open(self.log_path) as f:
                return " | ".join(f.read().strip().splitlines()[-5:])
        except OSError:
            return "no log"

    def _x_display(self):
        try:
            with open(self.log_path) as f:
                match = re.search(r"xserver listening on display (:\d+)", f.read())
        except OSError:
            return None
        return match.group(1) if match else None

    def env(self, **extra):
        env = {"WAYLAND_DISPLAY": self.socket, "XDG_RUNTIME_DIR": self.runtime_dir}
        if self.display:
            env["DISPLAY"] = self.display
        env.update(extra)
        return env

    def screenshot(self, directory, right, bottom):
        """What the compositor shows, down to (right, bottom): the picture a user sees."""
        for old in glob.glob(os.path.join(directory, "wayland-screenshot-*.png")):
            os.remove(old)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), **self.env()}
        env.pop("DISPLAY", None)
        try:
            result = subprocess.run(["weston-screenshooter"], cwd=directory, env=env,
                                    capture_output=True, text=True, timeout=30)
        except subprocess.TimeoutExpired:
            raise Failure("weston-screenshooter did not end within 30 s")
        shots = glob.glob(os.path.join(directory, "wayland-screenshot-*.png"))
        if result.returncode != 0 or len(shots) != 1:
            raise Failure(f"weston-screenshooter took no picture: {result.stderr.strip()}")
        return Picture(shots[0], right, bottom)

    def stop(self):
        # XWayland and weston's own clients are weston's children.
        pids = descendants(self._child.pid) if self._child else []
        if self._child and self._child.poll() is None:
            self._child.terminate()
            try:
                self._child.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self._child.kill()
        end_pids(pids)
