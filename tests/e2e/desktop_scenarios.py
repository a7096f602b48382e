"""Scenarios of today's desktops: what a screen reader is shown, a session without a bus, and
Wayland sessions."""

import json
import os
import re
import shutil
import time

from desktop import AccessibilityBus, WestonSession, descendants
from harness import Failure, step, wait_until
from program import ABOUT_TITLE, INTRO_TITLE, MAIN_TITLE, PROGRAM_TZ, MainDialog
from start_scenarios import files_under

INTRO_CAPTION = "Quillmere"
ABOUT_CAPTION = "Some Information About ZARVELIN.EXE"
MAIN_CAPTION = "ZARVELIN: Specify Target(s) & New Information"
FIELD_NAMES = ["Target:", "Current Date", "Current Time", "New Date", "New Time"]
CHECK_BOX_NAMES = ["Select the file(s) to `re-stamp\u00b4,", "Select/re-stamp", "New Date",
                   "New Time"]
NAMED_ROLES = {"label", "push button", "check box", "text"}


def expect(condition, message):
    if not condition:
        raise Failure(message)


def expect_dialog(window, caption, buttons):
    """A dialog named by its caption, no filler anywhere, every control that speaks named."""
    expect(window["role"] == "dialog" and window["name"] == caption,
           f"the window is {window['role']} {window['name']!r}, expected dialog {caption!r}")

    def walk(node):
        yield node
        for child in node["children"]:
            yield from walk(child)

    fillers = [n for n in walk(window) if n["role"] in ("filler", "panel")]
    expect(not fillers, f"{caption}: {len(fillers)} filler objects are shown to a reader")
    nameless = [n["role"] for n in walk(window) if n["role"] in NAMED_ROLES and not n["name"]]
    expect(not nameless, f"{caption}: nameless {nameless}")
    shown = [c["name"] for c in window["children"] if c["role"] == "push button"]
    expect(shown == buttons, f"{caption}: buttons {shown}, expected {buttons}")


def main_dialog_boxes(bus, pid):
    window = bus.wait_window(pid, MAIN_CAPTION)
    return {c["name"]: (c["checked"], c["focused"]) for c in window["children"]
            if c["role"] == "check box"}


def accessibility_tree(w):
    """Through AT-SPI: the three dialogs, their roles and names, a check box toggled by key, and
    text a screen reader writes into the fields."""
    bus = AccessibilityBus(w.processes, w.home, w.x_log)
    bus.start(w.x.env())
    env = bus.env(w.x.env(XDG_RUNTIME_DIR=w.runtime_dir, TZ=PROGRAM_TZ, QT_QPA_PLATFORM="xcb",
                          QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"))
    try:
        run = w.start(env=env)
        expect_dialog(bus.wait_window(run.pid, INTRO_CAPTION), INTRO_CAPTION,
                      ["Continue", "Exit", "About"])
        w.x.wait_focus(w.x.wait_window(INTRO_TITLE))
        w.x.key("alt+a")
        expect_dialog(bus.wait_window(run.pid, ABOUT_CAPTION), ABOUT_CAPTION, ["OK"])
        w.x.wait_focus(w.x.wait_window(ABOUT_TITLE))
        w.x.key("Return")
        w.x.wait_gone(ABOUT_TITLE)
        wait_until(lambda: len(w.x.find_windows(INTRO_TITLE)) == 1, "the intro dialog back")
        w.continue_intro()
        main = MainDialog(w.x, w.x.wait_window(MAIN_TITLE))
        w.x.wait_focus(main.window)
        window = bus.wait_window(run.pid, MAIN_CAPTION)
        expect_dialog(window, MAIN_CAPTION, ["Re-stamp", "Exit"])
        fields = [c["name"] for c in window["children"] if c["role"] == "text"]
        expect(fields == FIELD_NAMES, f"the fields are named {fields}, expected {FIELD_NAMES}")
        boxes = main_dialog_boxes(bus, run.pid)
        expect(sorted(boxes) == sorted(CHECK_BOX_NAMES), f"check boxes {sorted(boxes)}")
        expect(not any(checked for checked, _ in boxes.values()), f"checked at start: {boxes}")
        # From the File check box, Tab passes the Directory box to New Date.
        toggles = ((("Tab", "Tab", "space"), "New Date", True),
                   (("Tab", "Tab", "space"), "New Time", True),
                   (("space",), "New Time", False))
        listener, heard = bus.listen_to_checks(run.pid, 60)
        for keys, box, want in toggles:
            w.x.key(*keys)
            wait_until(lambda: main_dialog_boxes(bus, run.pid).get(box) == (want, True),
                       f"AT-SPI to show {box} focused and {'checked' if want else 'unchecked'}")
        expect(main_dialog_boxes(bus, run.pid)["New Date"][0], "New Date lost its check")
        # A screen reader is told of each change as it happens, not only when it asks.
        announced = [tuple(json.loads(heard.line(f"the announcement of {box}")))
                     for _, box, _ in toggles]
        listener.terminate()
        expect(announced == [(box, want) for _, box, want in toggles],
               f"announced {announced}")
        # What a screen reader writes into an entry field obeys its rules, as typing does; a
        # field that takes nothing offers no editing. Forced on it anyway, the write changes
        # nothing, whatever the toolkit's bridge answers.
        writes = (("New Date", "set", "1999/12/31 and more", True, "1999/12/31"),
                  ("New Time", "insert", "ab:cd:ef:gh", True, "AB:CD:EF"),
                  ("Target:", "set", "/etc/passwd", False, ""),
                  ("Target:", "force", "/etc/passwd", None, ""))
        for field, how, text, accepted, held in writes:
            said, now = bus.write(run.pid, MAIN_CAPTION, field, how, text)
            step(f"{field} {how}: reported {'done' if said else 'not done'}, holds {now!r}")
            expect(now == held, f"{field} holds {now!r} after {how} {text!r}, expected {held!r}")
            expect(accepted is None or said == accepted,
                   f"the {how} in {field} was reported {'done' if said else 'not done'}")
        w.x.key("ctrl+x")
        expect(run.wait_exit() == 0, "Exit did not end the program with status 0")
    finally:
        bus.stop()


def strays_of_home(home):
    """Every living process outside the scenario's own whose environment names home as HOME:
    what the program started and left behind, a daemon that left its parent included."""
    found = []
    mark = f"HOME={home}".encode()
    own = set(descendants(os.getpid()))
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in own:
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if mark in f.read().split(b"\0"):
                    with open(f"/proc/{entry}/cmdline", "rb") as f:
                        found.append(f.read().replace(b"\0", b" ").decode(errors="replace"))
        except OSError:  # ended meanwhile, or not ours to read
            continue
    return found


def no_session_bus(w):
    """Started without a session bus (startx or ssh -X) where dbus-launch is installed: no bus is
    autolaunched, nothing outlives Exit and no file is left in the home folder; with the user's
    bus at $XDG_RUNTIME_DIR/bus and no address given, a screen reader still finds the dialogs."""
    if shutil.which("dbus-launch") is None:
        raise Failure("dbus-launch is missing, so nothing would be autolaunched (make deps "
                      "installs dbus-x11)")
    env = w.x.env(XDG_RUNTIME_DIR=w.runtime_dir, TZ=PROGRAM_TZ, QT_QPA_PLATFORM="xcb",
                  QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    before = files_under(w.home)
    run, _ = w.open_main(w.start(env=env))
    w.x.key("ctrl+x")
    expect(run.wait_exit() == 0, "Exit did not end the program with status 0")
    left = strays_of_home(w.home)
    expect(not left, f"still running after Exit: {left}")
    new = files_under(w.home) - before
    expect(not new, f"new files in the home folder: {sorted(new)}")

    bus = AccessibilityBus(w.processes, w.home, w.x_log)
    bus.start(w.x.env(), socket=os.path.join(w.runtime_dir, "bus"))
    try:
        run = w.start(env=env)
        bus.wait_window(run.pid, INTRO_CAPTION)
        w.open_main(run)
        bus.wait_window(run.pid, MAIN_CAPTION)
        w.x.key("ctrl+x")
        expect(run.wait_exit() == 0, "Exit did not end the program with status 0")
    finally:
        bus.stop()


def position_lines(text):
    """The [Position] section's lines as they stand in the file."""
    lines, inside = [], False
    for line in text.splitlines():
        if line.startswith("["):
            inside = line.strip().lower() == "[position]"
        elif inside:
            lines.append(line)
    return lines


def outer_frame(w, title):
    """The one viewable X window titled title, and the rectangle of the frame around it as X
    has it: the window manager's frame window, or the window itself when it has none."""
    try:
        found = w.x.find_windows(title)
        if len(found) != 1 or w.x.geometry(found[0])[1] != "IsViewable":
            return None
        tree = w.x.run(["xwininfo", "-children", "-id", str(found[0])]).stdout
        root = re.search(r"Root window id: (0x[0-9a-f]+)", tree).group(1)
        parent = re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1)
        frame = found[0] if parent == root else int(parent, 16)
        return found[0], w.x.geometry(frame)[0]
    except (Failure, AttributeError):  # a window replaced while we looked
        return None


def no_x_windows(w, pid):
    out = w.x.run(["xdotool", "search", "--pid", str(pid)], check=False).stdout
    return not out.split()


# Weston's theme draws a frame that is not focused in this grey, inside the outer window
# on X, which holds the frame's shadow too; its borders are a few pixels wide, while the
# wallpaper holds that grey only in single pixels.
WESTON_FRAME_GREY = (191, 191, 191)
FRAME_BORDER_AT_LEAST = 4
# The frame's straight edges are drawn whole pixels wide, but its outermost pixel may be blended
# with the shadow at another scale or in another theme: one pixel either way is where it stands.
SCREEN_TOLERANCE = 1


def frame_on_screen(w, weston):
    """The main dialog's frame as the compositor shows it, found inside the outer window that
    X has around it, once that stands still."""
    def settled():
        first = outer_frame(w, MAIN_TITLE)
        time.sleep(0.2)  # the window manager frames, then places
        return first if first and outer_frame(w, MAIN_TITLE) == first else None
    _, outer = wait_until(settled, "the main dialog to stand still on X")
    x, y, width, height = outer
    picture = weston.screenshot(w.artifacts, x + width, y + height)
    # Across the middle, the left and right borders; down the left border, the top and bottom.
    row = [(x + i, y + height // 2) for i in range(width)]
    across = picture.runs(WESTON_FRAME_GREY, row, FRAME_BORDER_AT_LEAST)
    if not across:
        return None, outer
    left, right = row[across[0][0]][0], row[across[-1][1]][0]
    column = [(left + FRAME_BORDER_AT_LEAST - 1, y + i) for i in range(height)]
    down = picture.runs(WESTON_FRAME_GREY, column, FRAME_BORDER_AT_LEAST)
    top, bottom = column[down[0][0]][1], column[down[-1][1]][1]
    return (left, top, right - left + 1, bottom - top + 1), outer


def xwayland_placement(w, weston, bus, session):
    """Through XWayland the main dialog's frame stands where [Position] says, and two rounds of
    Exit and start leave X, Y, H, V as they were."""
    placement = (150, 90, 520, 330)
    w.write_ini("[Flags]\nWINPSAVE=1\n[Position]\n" +
                "".join(f"{k}={v}\n" for k, v in zip("XYHV", placement)))
    for round_number in (1, 2):
        run = w.start(env=session)
        w.x.wait_window(INTRO_TITLE)  # an X client: XWayland shows it
        bus.press(run.pid, INTRO_CAPTION, "Continue")
        seen = []

        def where_asked():
            seen[:] = frame_on_screen(w, weston)
            return seen[0] and all(abs(a - b) <= SCREEN_TOLERANCE
                                   for a, b in zip(seen[0], placement))
        try:
            # The compositor fades a window in as it maps it: the picture tells once it is in.
            wait_until(where_asked, "the frame to show where [Position] says")
        except Failure:
            raise Failure(f"round {round_number}: the frame shows at {seen[0]}, X has the outer "
                          f"window at {seen[1]}; [Position] says {placement}")
        step(f"round {round_number}: the frame shows at {seen[0]}, X has the outer window at "
             f"{seen[1]}")
        # What the program tells a screen reader or magnifier, and where it opens its popups,
        # follows where the window is, not where it was asked to be.
        client, _ = w.x.geometry(w.x.wait_window(MAIN_TITLE))
        told = tuple(bus.wait_window(run.pid, MAIN_CAPTION)["extents"])
        expect(told == client, f"round {round_number}: AT-SPI has the dialog at {told}, "
               f"X has its client area at {client}")
        bus.press(run.pid, MAIN_CAPTION, "Exit")
        expect(run.wait_exit() == 0, "Exit did not end the program with status 0")
        saved = tuple(w.read_ini().getint("Position", k, fallback=None) for k in "XYHV")
        expect(saved == placement, f"round {round_number}: Exit saved X, Y, H, V {saved}, "
               f"[Position] said {placement}")


def wayland_session(w):
    """With XWayland beside Weston the program's windows are X clients placed where the
    settings say; natively on Wayland, Exit leaves the saved positions as they were."""
    weston = WestonSession(w.processes, w.runtime_dir,
                           os.path.join(w.artifacts, f"{w.name}.weston.log"), xwayland=True)
    bus = AccessibilityBus(w.processes, w.home, w.x_log)
    try:
        weston.start()
        w.x.display = weston.display  # the X tools look at XWayland
        bus.start(w.x.env())
        session = bus.env(w.x.env(TZ=PROGRAM_TZ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                                  **weston.env()))

        step("Wayland with XWayland beside it")
        xwayland_placement(w, weston, bus, session)

        position = "[Position]\nX=150\nY=90\nH=520\nV=330\nMINX=40\nMINY=60\n"
        without_x = {k: v for k, v in session.items() if k != "DISPLAY"}
        native_runs = {
            "Wayland alone": without_x,
            "an X display nobody serves": {**without_x, "DISPLAY": ":65530"},
            "Wayland asked for, XWayland there too": {**session, "QT_QPA_PLATFORM": "wayland"},
        }
        for case, env in native_runs.items():
            step(case)
            w.write_ini("[Flags]\nWINPSAVE=1\n" + position)
            run = w.start(env=env)
            bus.press(run.pid, INTRO_CAPTION, "Continue")
            bus.wait_window(run.pid, MAIN_CAPTION)
            expect(no_x_windows(w, run.pid), f"{case}: the program went through XWayland")
            bus.press(run.pid, MAIN_CAPTION, "Exit")
            expect(run.wait_exit() == 0, f"{case}: Exit did not end the program with status 0")
            with open(w.ini_path()) as f:
                text = f.read()
            expect(position_lines(text) == position_lines(position),
                   f"{case}: the [Position] section changed to {position_lines(text)}")
            expect("PROMPT=0" in text, f"{case}: Exit did not write the options")
    finally:
        bus.stop()
        weston.stop()


SCENARIOS = (accessibility_tree, no_session_bus, wayland_session)
