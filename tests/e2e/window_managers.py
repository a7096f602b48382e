"""The window managers the scenarios run on: openbox, xfwm4, mutter and KWin on Xvfb, and the
Wayland compositors mutter, KWin and Weston with the program on their XWayland.

A Wayland compositor picks its XWayland display number itself; the scenario then runs in a
mount and network namespace of its own (see enter_private_x_sockets), where the X socket
directory and the abstract sockets are private, so parallel scenarios never meet.
"""

import glob
import os
import re
import select
import shutil
import signal
import subprocess
import time

import Xlib.display
import Xlib.ext.damage

from desktop import SessionBus, descendants, end_pids
from harness import (ACTIVATE_ON_REQUEST, ICONIFY, KEEP_ON_TOP,
                     PLACE_BEFORE_MAPPING, Failure, step, wait_until)

X_SOCKET_DIR = "/tmp/.X11-unix"
XKM_DIR = "/var/lib/xkb"  # where an X server run as root leaves its compiled keymap
WIDTH, HEIGHT = 1280, 1024  # every session's screen
FRAME_AT_ORIGIN_WAIT = 3  # s; see Weston.settle
OPENBOX_DEFAULT_CONFIG = "/etc/xdg/openbox/rc.xml"
NAMESPACE_MARK = "ZV_E2E_PRIVATE_X"


def enter_private_x_sockets(argv):
    """Runs argv again in new mount and network namespaces with an empty X socket directory;
    returns only inside them (when the mark is set)."""
    if os.environ.get(NAMESPACE_MARK) == "1":
        subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs", X_SOCKET_DIR],
                       check=True)
        # Every namespace's first X server is :0, and the servers compile their keymaps into
        # XKM_DIR by display number: shared, parallel scenarios overwrote each other's keymap
        # and an X server failed to start.
        if os.path.isdir(XKM_DIR):
            subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=0755", "tmpfs", XKM_DIR],
                           check=True)
        return
    if not os.path.isdir(X_SOCKET_DIR):
        os.makedirs(X_SOCKET_DIR, exist_ok=True)
        os.chmod(X_SOCKET_DIR, 0o1777)
    # Without root, a user namespace gives the right to mount.
    unshare = ["unshare", "--mount", "--net"] + ([] if os.getuid() == 0 else ["--map-root-user"])
    os.environ[NAMESPACE_MARK] = "1"
    os.execvp(unshare[0], unshare + ["--"] + argv)


class WindowManager:
    """One window manager as the scenarios see it: how it starts and what it cannot do."""

    name = None
    wayland = False  # a compositor whose XWayland the program runs on
    tools = ()
    limits = {}  # ICONIFY, KEEP_ON_TOP, ACTIVATE_ON_REQUEST: why it does not do that
    taken_keys = {}  # keys the window manager keeps for itself: what it does with them
    frame_shadow = 0  # invisible margin inside a frame window that tells no _NET_FRAME_EXTENTS
    file_manager = "thunar"  # the desktop's own, which the drags come from

    def __init__(self, session):
        self.session = session  # the XSession the scenario's X tools use
        self.bus = None
        self._children = []
        self._manager = None

    def can(self, what):
        return what not in self.limits

    def limit(self, what):
        """The named limit, for the scenario's story."""
        return f"{self.name} cannot {what}: {self.limits[what]}"

    def takes(self, keys):
        """Why the window manager keeps keys for itself, or None when the program gets them."""
        return self.taken_keys.get(keys)

    def press_keys(self, keys):
        """Presses keys of the window manager's own and returns once it has acted on them: one
        that grabs its keys on X takes them in the order of everything else it is sent, before
        what the program does in answer to a key pressed after them."""
        self.session.key(*keys)

    def start(self):
        raise NotImplementedError

    def settle(self, window):
        """Returns once the manager has put a window it just named active where it goes."""

    def ended(self):
        """The exit status of the process that manages the windows, or None while it runs."""
        return self._manager.poll() if self._manager is not None else None

    def freeze(self):
        """Stops the process that manages the windows (a compositor with its X window manager
        inside): whatever it would answer, map or configure now waits for thaw, while the X
        server goes on."""
        os.kill(self._manager.pid, signal.SIGSTOP)

    def thaw(self):
        os.kill(self._manager.pid, signal.SIGCONT)

    def _start_bus(self, env):
        self.bus = SessionBus(self.session.processes, self.session.home, self.session.log)
        self.bus.start(env)
        self.session.extra_env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address

    def _spawn(self, argv, env):
        # The desktop keeps its caches and settings (shader caches, shortcuts) in a home of its
        # own, so that what the program writes into its home folder is the program's alone.
        home = self.session.home.rstrip("/") + ".desktop"
        os.makedirs(home, exist_ok=True)
        env = {**env, "HOME": home, "XDG_CACHE_HOME": os.path.join(home, ".cache"),
               "XDG_CONFIG_HOME": os.path.join(home, ".config"),
               "XDG_DATA_HOME": os.path.join(home, ".local", "share")}
        child = self.session.processes.start(argv, env=env, stdin=subprocess.DEVNULL,
                                             stdout=self.session.log, stderr=self.session.log)
        self._children.append(child)
        return child

    def start_desktop_program(self, argv, env):
        """A program of the desktop's own (a file manager), with the desktop's home."""
        return self._spawn(argv, env)

    def end_desktop_program(self, child):
        child.terminate()
        child.wait(timeout=10)

    def _wait_ready(self, child):
        self._manager = child  # the process that manages the windows, of all the session's
        def ready():
            if child.poll() is not None:
                raise Failure(f"{self.name} ended with status {child.returncode} at start-up")
            return self.session.window_manager_ready()
        wait_until(ready, f"{self.name} to manage the screen", timeout=60)

    def stop(self):
        # What a compositor or the bus started (XWayland, services) is ended by its pid too.
        pids = [p for child in self._children for p in descendants(child.pid)]
        for child in reversed(self._children):
            if child.poll() is None:
                child.terminate()
        for child in reversed(self._children):
            try:
                child.wait(timeout=5)
            except subprocess.TimeoutExpired:
                child.kill()
        end_pids(pids)
        if self.bus:
            self.bus.stop()


class XWindowManager(WindowManager):
    """A window manager on the scenario's own Xvfb, in a session with a bus of its own as a
    desktop's login starts it: without one, a D-Bus client on X would autolaunch a bus that
    outlives the scenario."""

    tools = ("Xvfb", "dbus-daemon")

    def start(self):
        self.session.start_xvfb()
        env = self.session.env(XDG_RUNTIME_DIR=self.session.runtime_dir)
        self._start_bus(env)
        self._start_wm(self._env())
        self.session.run(["xset", "r", "off"])

    def _start_wm(self, env):
        raise NotImplementedError

    def _env(self):
        """The desktop session's environment, its bus included."""
        return self.session.env(XDG_RUNTIME_DIR=self.session.runtime_dir)


class Openbox(XWindowManager):
    name = "openbox"
    tools = ("Xvfb", "openbox", "dbus-daemon")

    def _start_wm(self, env):
        child = self._spawn(["openbox", "--sm-disable", "--config-file", self._config()], env)
        self._wait_ready(child)

    def _config(self):
        """The packaged configuration without the iconify animation, which moves the frame."""
        with open(OPENBOX_DEFAULT_CONFIG) as f:
            text = f.read()
        text, found = re.subn(r"<animateIconify>\s*yes\s*</animateIconify>",
                              "<animateIconify>no</animateIconify>", text)
        if not found:
            raise Failure(f"no animateIconify setting in {OPENBOX_DEFAULT_CONFIG}")
        path = os.path.join(self.session.home, "openbox-rc.xml")
        with open(path, "w") as f:
            f.write(text)
        return path


class Xfwm4(XWindowManager):
    name = "xfwm4"
    tools = ("Xvfb", "xfwm4", "dbus-daemon")

    def _start_wm(self, env):
        # Its session bus matters: without one xfwm4 waits 16 to 24 s for its settings daemon.
        child = self._spawn(["xfwm4", "--replace", "--sm-client-disable"], env)
        self._wait_ready(child)


def libexec_of_arch(path):
    """A program in the architecture's library folder, /usr/lib/<triplet>/path."""
    found = sorted(glob.glob(os.path.join("/usr/lib", "*", path)))
    return found[0] if found else os.path.join("/usr/lib", path)


XFCONFD = libexec_of_arch("xfce4/xfconf/xfconfd")


class Xfce(XWindowManager):
    """Xfce 4.18's own session parts on X: its settings store, its settings daemon (which takes
    the desktop's keyboard shortcuts) and xfwm4, which takes its window keys from that store."""

    name = "xfce"
    tools = ("Xvfb", "xfwm4", "xfsettingsd", XFCONFD, "dbus-daemon")
    taken_keys = {**{f"ctrl+F{n}": f"Xfce's Workspace {n}" for n in range(1, 13)},
                  "alt+F1": "Xfce's applications menu", "alt+F2": "Xfce's application finder"}

    def _start_wm(self, env):
        # Started here rather than by bus activation, so it is ours to end.
        self._spawn([XFCONFD], env)
        wait_until(lambda: self.bus.has_owner("org.xfce.Xfconf"), "Xfce's settings store")
        child = self._spawn(["xfwm4", "--replace", "--sm-client-disable"], env)
        self._wait_ready(child)
        self._spawn(["xfsettingsd", "--no-daemon", "--replace"], env)
        wait_until(lambda: self.bus.has_owner("org.xfce.SettingsDaemon"),
                   "Xfce's settings daemon")
        # Its keys are real once Ctrl+F2 goes to workspace 2 and Ctrl+F1 back.
        for keys, desktop in (("ctrl+F2", 1), ("ctrl+F1", 0)):
            wait_until(lambda: self._switch(keys, desktop), f"{keys} to show workspace "
                       f"{desktop + 1}", timeout=30)

    def _switch(self, keys, desktop):
        self.session.run(["xdotool", "key", keys])
        try:
            wait_until(lambda: self._desktop() == desktop, f"workspace {desktop + 1}", timeout=1)
            return True
        except Failure:
            return False

    def _desktop(self):
        out = self.session.run(["xprop", "-root", "_NET_CURRENT_DESKTOP"], check=False).stdout
        numbers = re.findall(r"\d+", out)
        return int(numbers[-1]) if numbers else None


class MutterX11(XWindowManager):
    name = "mutter-x11"
    tools = ("Xvfb", "mutter", "dbus-daemon")

    def _start_wm(self, env):
        child = self._spawn(["mutter", "--x11", "--replace"], env)
        self._wait_ready(child)


KGLOBALACCEL = "kglobalaccel5"


class KWinX11(XWindowManager):
    name = "kwin-x11"
    tools = ("Xvfb", "kwin_x11", KGLOBALACCEL, "dbus-daemon", "gdbus")
    taken_keys = {**{f"ctrl+F{n}": f"KWin's Switch to Desktop {n}" for n in range(1, 5)},
                  "ctrl+F7": "KWin's Present Windows (Window class)",
                  "ctrl+F9": "KWin's Present Windows (Current desktop)",
                  "ctrl+F10": "KWin's Present Windows (All desktops)",
                  "alt+F3": "KWin's Window Operations Menu"}
    SHORTCUT_ACTIONS = {("alt+F4",): "Window Close"}  # keys: the daemon's name of the action

    def _start_wm(self, env):
        # KWin's keys (Alt+F4 among them) go through the shortcut daemon; started here rather
        # than by bus activation, so it is ours to end.
        self._spawn([KGLOBALACCEL], env)
        wait_until(lambda: self.bus.has_owner("org.kde.kglobalaccel"), "the shortcut daemon")
        child = self._spawn(["kwin_x11", "--replace"], env)
        self._wait_ready(child)
        # KWin manages the screen before it has read its shortcuts: the daemon tells the keys of
        # Close Window once KWin has given them.
        wait_until(lambda: self.bus.has_owner("org.kde.KWin"), "KWin on the session bus")
        wait_until(lambda: re.search(r"\[\d+", self.bus.call(
            ["--dest", "org.kde.kglobalaccel", "--object-path", "/kglobalaccel",
             "--method", "org.kde.KGlobalAccel.shortcut",
             "['kwin', 'Window Close', 'KWin', 'Close Window']"])),
            "the shortcut daemon to take KWin's Close Window")

    def press_keys(self, keys):
        """Its keys go to the shortcut daemon, which grabs them on X and hands KWin the action
        over the bus; on a busy machine the daemon does not take every key early in a session,
        and a close request handed on late may land on a window that a key pressed after it
        brought up. So its actions are asked of the daemon over the bus, as its grab would ask:
        KWin has acted once it answers a call made after that, as it takes what comes over the
        bus in order."""
        action = self.SHORTCUT_ACTIONS.get(keys)
        if action is None:
            self.session.key(*keys)
            return
        step(f"{'+'.join(keys)}: KWin's {action}, through its shortcut daemon")
        if not self.bus.call(["--dest", "org.kde.kglobalaccel", "--object-path", "/component/kwin",
                              "--method", "org.kde.kglobalaccel.Component.invokeShortcut",
                              action]):
            raise Failure(f"the shortcut daemon did not take KWin's {action}")
        if not self.bus.call(["--dest", "org.kde.KWin", "--object-path", "/KWin",
                              "--method", "org.kde.KWin.currentDesktop"]):
            raise Failure(f"KWin did not answer on the session bus after its {action}")


class PlasmaX11(KWinX11):
    """Plasma 5.27 on X: KWin with its shortcut daemon, and the Plasma shell (panel, desktop and
    launcher) on top."""

    name = "plasma-x11"
    file_manager = "dolphin"
    ACTIVITIES = libexec_of_arch("libexec/kactivitymanagerd")
    taken_keys = {**KWinX11.taken_keys, "ctrl+F12": "Plasma's Show Desktop",
                  "alt+F1": "Plasma's application launcher", "alt+F2": "KRunner"}
    tools = KWinX11.tools + ("plasmashell", ACTIVITIES)

    def _start_wm(self, env):
        super()._start_wm(env)
        # The shell gives up without its activity manager, which a session has bus-activated.
        self._spawn([self.ACTIVITIES], env)
        wait_until(lambda: self.bus.has_owner("org.kde.ActivityManager"),
                   "Plasma's activity manager")
        self._spawn(["plasmashell", "--no-respawn"], env)
        wait_until(lambda: self.bus.has_owner("org.kde.plasmashell"), "the Plasma shell")
        wait_until(self._panel_shown, "the Plasma panel", timeout=30)

    def _panel_shown(self):
        found = self.session.run(["xdotool", "search", "--onlyvisible", "--class", "plasmashell"],
                                 check=False).stdout.split()
        return any("_NET_WM_WINDOW_TYPE_DOCK" in self.session.property_text(
            int(w), "_NET_WM_WINDOW_TYPE") for w in found)


class GnomeShellSession:
    """What a GNOME Shell session needs besides its display: the session's bus standing in for
    the system bus too (the shell gives up without one, and finds no login manager on it), and
    the overview its start opens, closed as the user does before working."""

    SHELL = ["--dest", "org.gnome.Shell", "--object-path", "/org/gnome/Shell"]
    file_manager = "nautilus"
    taken_keys = {"alt+F1": "GNOME's Activities overview", "alt+F2": "GNOME's Run a Command"}

    def _shell_env(self, env):
        return {**env, "DBUS_SYSTEM_BUS_ADDRESS": self.bus.address}

    def _close_overview(self):
        wait_until(lambda: self.bus.has_owner("org.gnome.Shell"), "GNOME Shell on the bus")
        wait_until(lambda: "true" in self._overview(), "the overview of the shell's start")
        step("GNOME Shell shows its overview: closing it")
        if not self.bus.call(self.SHELL + ["--method", "org.freedesktop.DBus.Properties.Set",
                                           "org.gnome.Shell", "OverviewActive", "<false>"]):
            raise Failure("GNOME Shell did not take the request to close its overview")
        wait_until(lambda: "false" in self._overview(), "the overview to close")

    def _overview(self):
        return self.bus.call(self.SHELL + ["--method", "org.freedesktop.DBus.Properties.Get",
                                           "org.gnome.Shell", "OverviewActive"])


class GnomeShellX11(GnomeShellSession, XWindowManager):
    name = "gnome-x11"
    tools = ("Xvfb", "gnome-shell", "dbus-daemon", "gdbus")

    def _start_wm(self, env):
        child = self._spawn(["gnome-shell", "--x11", "--replace", "--sm-disable"],
                            self._shell_env(env))
        self._wait_ready(child)
        self._close_overview()


class Compositor(WindowManager):
    """A Wayland compositor with XWayland, in the scenario's private namespaces."""

    wayland = True
    private_x_sockets = True

    def start(self):
        session = self.session
        self.socket = f"zv-wayland-{os.getpid()}"
        base = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": session.home,
                "XDG_RUNTIME_DIR": session.runtime_dir, "LANG": "C.UTF-8",
                "XDG_CONFIG_HOME": os.path.join(session.home, ".config")}
        self._start_bus(base)
        base["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address
        child = self._start_compositor(base)
        session.extra_env["WAYLAND_DISPLAY"] = self.socket
        session.display = wait_until(lambda: self._x_display(child), f"{self.name}'s XWayland")
        self._wait_ready(child)
        step(f"{self.name} on {self.socket}, XWayland on {session.display}")
        session.run(["xset", "r", "off"], check=False)

    def _x_display(self, child):
        if child.poll() is not None:
            raise Failure(f"{self.name} ended with status {child.returncode} at start-up")
        # The namespace's socket directory holds only what this scenario started.
        numbers = sorted(int(n[1:]) for n in os.listdir(X_SOCKET_DIR) if re.match(r"X\d+$", n))
        numbers = [n for n in numbers if n not in self._own_x_numbers()]
        return f":{numbers[0]}" if numbers else None

    def _own_x_numbers(self):
        return ()

    def _start_compositor(self, env):
        raise NotImplementedError


class MutterWayland(Compositor):
    name = "mutter-wayland"
    tools = ("mutter", "Xwayland", "dbus-daemon", "unshare")

    def _start_compositor(self, env):
        return self._spawn(["mutter", "--wayland", "--headless", "--virtual-monitor",
                            f"{WIDTH}x{HEIGHT}", f"--wayland-display={self.socket}"], env)

    def _x_display(self, child):
        display = super()._x_display(child)
        # mutter keeps a second X display for its own services and guards both with a cookie.
        cookies = glob.glob(os.path.join(self.session.runtime_dir, ".mutter-Xwaylandauth.*"))
        if not display or not cookies:
            return None
        self.session.extra_env["XAUTHORITY"] = cookies[0]
        return display


class GnomeShellWayland(GnomeShellSession, MutterWayland):
    name = "gnome-wayland"
    tools = ("gnome-shell", "Xwayland", "dbus-daemon", "gdbus", "unshare")

    def _start_compositor(self, env):
        return self._spawn(["gnome-shell", "--wayland", "--headless", "--virtual-monitor",
                            f"{WIDTH}x{HEIGHT}", f"--wayland-display={self.socket}",
                            "--sm-disable"], self._shell_env(env))

    def start(self):
        super().start()
        self._close_overview()


class KWinWayland(Compositor):
    name = "kwin-wayland"
    tools = ("kwin_wayland", "Xwayland", "dbus-daemon", "unshare", "gdbus")

    def settle(self, window):
        """KWin gives an X window its own seat's keyboard as it activates it, and XWayland then
        takes the seat's modifiers, where no key is down: a Ctrl that the scenario pressed on
        XWayland before that let go under the next key (a Ctrl+X typed just after a restore
        came to the program as X). KWin has handed the keyboard over once it answers a call
        made after it named the window active, as it takes what comes over the bus in order."""
        if not self.bus.call(["--dest", "org.kde.KWin", "--object-path", "/KWin",
                              "--method", "org.kde.KWin.currentDesktop"]):
            raise Failure("KWin did not answer on the session bus")

    def _start_compositor(self, env):
        # The packaged binary carries a file capability that a container may refuse to exec;
        # a copy has none.
        copy = os.path.join(self.session.home, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), copy)
        return self._spawn([copy, "--virtual", "--xwayland", "--width", "1280", "--height",
                            "1024", "--socket", self.socket], env)


class Weston(Compositor):
    """Weston nested in an Xvfb: its headless backend has no seat, and XWayland aborts on the
    pointer input the scenarios simulate."""

    name = "weston"
    tools = ("weston", "Xwayland", "Xvfb", "dbus-daemon", "unshare")
    limits = {ICONIFY: "its X window manager ignores the request to iconify a window",
              KEEP_ON_TOP: "its X window manager has no layer above normal windows",
              ACTIVATE_ON_REQUEST: "its X window manager ignores _NET_ACTIVE_WINDOW requests; "
                                   "only a click gives a window the focus",
              PLACE_BEFORE_MAPPING: "it tells no frame before a window is mapped and moves no "
                                    "window it has framed, so the first dialog, the intro, is "
                                    "centred by its client area alone"}
    frame_shadow = 32  # its theme's shadow margin
    _host_x = None  # a connection to the Xvfb weston shows on

    def _start_compositor(self, env):
        self.session.start_xvfb(f"{WIDTH + 20}x{HEIGHT + 20}")
        self._host = self.session.display
        self.log_path = os.path.join(self.session.home, "weston.log")
        return self._spawn(["weston", "--backend=x11-backend.so", "--use-pixman", "--no-config",
                            f"--width={WIDTH}", f"--height={HEIGHT}", f"--socket={self.socket}",
                            f"--log={self.log_path}", "--xwayland"],
                           {**env, "DISPLAY": self._host})

    def start(self):
        super().start()
        # What weston shows is its window on the Xvfb (the root of a rootless XWayland has no
        # pixels).
        self.session.picture_display = self._host

    def switch_windows(self, presses):
        """Super+Tab, Tab... through weston's own seat, which keys and clicks simulated on
        XWayland do not reach: the focus moves only so. The pointer comes in from outside
        weston's window on the Xvfb, as weston follows it only from its entry."""
        env = self.session.env(DISPLAY=self._host)
        tabs = [arg for _ in range(presses) for arg in ("key", "Tab")]
        for argv in (["mousemove", str(WIDTH + 10), str(HEIGHT + 10)],
                     ["mousemove", str(WIDTH // 2), str(HEIGHT - 20)],
                     ["keydown", "super"] + tabs + ["keyup", "super"]):
            subprocess.run(["xdotool"] + argv, env=env, capture_output=True, timeout=10,
                           check=True)

    def settle(self, window):
        """Weston places a window as it maps it, but its X window manager moves the frame there
        only once weston next changes anything of the window's view (as the window's next
        commit of another size does): until then the frame waits at 0,0, and a click lands
        elsewhere than the window is about to be. Weston puts a frame at 0,0 itself only for a
        window that does not fit the screen, so a frame still there after a repaint is waited
        for to move, within a bound for that case."""
        self._repaint()
        try:
            wait_until(lambda: self._frame_corner(window) != (0, 0),
                       f"weston to move window {window}'s frame off 0,0",
                       timeout=FRAME_AT_ORIGIN_WAIT)
        except Failure:
            step(f"window {window}'s frame stands at 0,0")

    def _frame_corner(self, window):
        tree = self.session.run(["xwininfo", "-tree", "-id", str(window)], check=False).stdout
        parent = re.search(r"Parent window id: (0x[0-9a-f]+)", tree)
        root = re.search(r"Root window id: (0x[0-9a-f]+)", tree)
        if not parent or not root or parent.group(1) == root.group(1):
            return None
        return self.session.geometry(int(parent.group(1), 16))[0][:2]

    def _repaint(self):
        """Returns once weston has repainted since now. A repaint is asked for by exposing
        weston's own window on the Xvfb, and is seen done by that window's damage: weston
        waits for the Xvfb to take each picture, so any damage after this call comes from a
        repaint begun after it."""
        if self._host_x is None:
            self._host_x = Xlib.display.Display(self._host)
            self._host_x.damage_query_version()
        conn = self._host_x
        output = next((w for w in conn.screen().root.query_tree().children
                       if w.get_attributes().map_state != 0
                       and (w.get_geometry().width, w.get_geometry().height) == (WIDTH, HEIGHT)),
                      None)
        if output is None:
            raise Failure("weston's window on the Xvfb is not there")
        tracker = output.damage_create(Xlib.ext.damage.DamageReportNonEmpty)
        try:
            output.clear_area(0, 0, 1, 1, exposures=True)
            conn.sync()
            deadline = time.monotonic() + 20
            while True:
                while conn.pending_events():
                    if conn.next_event().type == conn.extension_event.DamageNotify:
                        return
                left = deadline - time.monotonic()
                if left <= 0:
                    raise Failure("weston did not repaint within 20 s")
                select.select([conn.fileno()], [], [], left)
        finally:
            conn.damage_destroy(tracker)
            conn.sync()
            while conn.pending_events():
                conn.next_event()

    def _own_x_numbers(self):
        return (int(self._host[1:]),)

    def _x_display(self, child):
        display = super()._x_display(child)
        try:
            with open(self.log_path) as f:
                listening = re.search(r"xserver listening on display (:\d+)", f.read())
        except OSError:
            return None
        return display if listening and listening.group(1) == display else None


WINDOW_MANAGERS = {wm.name: wm for wm in (Openbox, Xfwm4, MutterX11, KWinX11, MutterWayland,
                                          KWinWayland, Weston, GnomeShellX11,
                                          GnomeShellWayland, Xfce, PlasmaX11)}
DEFAULT = "openbox"
