"""Scenarios about where the dialogs stand and how they show: centring, minimising, start-up."""

import time

from harness import Failure, step, wait_until
from program import ABOUT_TITLE, INTRO_TITLE, MAIN_TITLE

SCREEN = (1280, 1024)  # the harness's Xvfb screen


def expect(condition, message):
    if not condition:
        raise Failure(message)


def outer_frame(w, window):
    """The window's rectangle on the screen, the window manager's frame and caption included."""
    (x, y, width, height), _ = w.x.geometry(window)
    left, right, top, bottom = w.x.frame_extents(window)
    return x - left, y - top, width + left + right, height + top + bottom


def margins(frame):
    """Space left, right, above and below the frame on the screen."""
    x, y, width, height = frame
    return x, SCREEN[0] - x - width, y, SCREEN[1] - y - height


def wait_centred(w, window, name):
    def centred():
        left, right, above, below = margins(outer_frame(w, window))
        return abs(left - right) <= 1 and abs(above - below) <= 1
    try:
        wait_until(centred, f"the {name} to stand in the middle of the screen", timeout=3)
    except Failure:
        raise Failure(f"the {name} is not centred: left, right, above, below = "
                      f"{margins(outer_frame(w, window))}")
    frame = outer_frame(w, window)
    step(f"{name} frame {frame}: left, right, above, below = {margins(frame)}")
    return frame


def centred_frames(w):
    """Every dialog is centred frame and caption included; Exit saves that centred frame."""
    w.write_ini("[Flags]\nWINPSAVE=1\n")
    run = w.start()
    intro = w.x.wait_window(INTRO_TITLE)
    expect(w.x.frame_extents(intro)[2] > 0, "openbox drew no caption on the intro")
    wait_centred(w, intro, "intro")
    w.continue_intro()
    main = w.x.wait_window(MAIN_TITLE)
    w.x.wait_focus(main)
    main_frame = wait_centred(w, main, "main dialog")
    w.x.key("ctrl+F2")
    about = w.x.wait_window(ABOUT_TITLE)
    w.x.wait_focus(about)
    wait_centred(w, about, "About dialog")
    w.x.key("Return")
    w.x.wait_gone(ABOUT_TITLE)
    wait_until(lambda: w.x.is_shown(main), "the main dialog to come back after About")
    w.x.wait_focus(main)
    w.x.key("ctrl+x")
    expect(run.wait_exit() == 0, "Exit did not end the program with status 0")
    ini = w.read_ini()
    saved = tuple(int(ini.get("Position", k, fallback="-1")) for k in ("X", "Y", "H", "V"))
    expect(saved == main_frame, f"saved {saved}, the centred frame was {main_frame}")


def minimise_undone(w, window, name):
    """A minimise the window manager does to a dialog without a minimise box is undone."""
    w.x.run(["xdotool", "windowminimize", str(window)])
    try:
        wait_until(lambda: w.x.is_minimised(window), f"openbox to minimise the {name}", timeout=1)
        step(f"openbox minimised the {name}")
    except Failure:
        step(f"the {name} was back before it was seen minimised")
    wait_until(lambda: w.x.is_shown(window), f"the {name} to be shown again")
    time.sleep(0.5)  # a late minimise would still leave it hidden now
    expect(w.x.is_shown(window), f"the {name} is minimised")
    w.x.wait_focus(window)


def no_minimise_box(w):
    """Neither the intro nor About, which have no minimise box, stays minimised."""
    run = w.start()
    intro = w.x.wait_window(INTRO_TITLE)
    w.x.wait_focus(intro)
    minimise_undone(w, intro, "intro")
    w.continue_intro()
    main = w.x.wait_window(MAIN_TITLE)
    w.x.wait_focus(main)
    w.x.key("ctrl+F2")
    about = w.x.wait_window(ABOUT_TITLE)
    w.x.wait_focus(about)
    minimise_undone(w, about, "About dialog")
    w.x.key("Return")
    w.x.wait_gone(ABOUT_TITLE)
    wait_until(lambda: w.x.is_shown(main), "the main dialog to come back after About")
    w.x.wait_focus(main)
    w.x.key("ctrl+x")
    expect(run.wait_exit() == 0, "Exit did not end the program with status 0")


SCENARIOS = (centred_frames, no_minimise_box)
