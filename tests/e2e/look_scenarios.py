"""Scenarios about where the dialogs stand and how they show: centring, minimising, start-up."""

import os
import time

from harness import (ICONIFY, KEEP_ON_TOP, KEEP_PLACE_ON_SHOW, PLACE_BEFORE_MAPPING, Failure,
                     expect, step, wait_until)
from program import (ABOUT_TITLE, CONFIRM_TITLE, DIRECTORY_DIALOG_TITLE, INTRO_TITLE, MAIN_TITLE,
                     MainDialog, make_file)

SCREEN = (1280, 1024)  # the harness's Xvfb screen
# Several times a normal start's address space (about 300 MB), far below what a window as
# large as a planted file asks for would take: a fault fails the program, not the machine.
ADDRESS_SPACE_CAP = 1 << 30


def margins(frame):
    """Space left, right, above and below the frame on the screen."""
    x, y, width, height = frame
    return x, SCREEN[0] - x - width, y, SCREEN[1] - y - height


def wait_centred(w, window, name):
    def centred():
        left, right, above, below = margins(w.x.outer_frame(window))
        return abs(left - right) <= 1 and abs(above - below) <= 1
    try:
        wait_until(centred, f"the {name} to stand in the middle of the screen")
    except Failure:
        raise Failure(f"the {name} is not centred: left, right, above, below = "
                      f"{margins(w.x.outer_frame(window))}")
    frame = w.x.outer_frame(window)
    step(f"{name} frame {frame}: left, right, above, below = {margins(frame)}")
    return frame


def near_centre(w, window, name, slack):
    """Where the window manager places by itself: the frame stands within slack of the middle."""
    def near():
        left, right, above, below = margins(w.x.outer_frame(window))
        return abs(left - right) <= slack and abs(above - below) <= slack
    try:
        wait_until(near, f"the {name} to stand near the middle of the screen")
    except Failure:
        raise Failure(f"the {name} is far from the middle: left, right, above, below = "
                      f"{margins(w.x.outer_frame(window))}")
    step(f"{name} near the middle: left, right, above, below = {margins(w.x.outer_frame(window))}")


def centred_frames(w):
    """Every dialog is centred frame and caption included; Exit saves that centred frame."""
    w.write_ini("[Flags]\nWINPSAVE=1\n")
    run = w.start()
    intro = w.x.wait_window(INTRO_TITLE)
    try:
        wait_until(lambda: w.x.frame_extents(intro)[2] > 0, "a caption on the intro", timeout=3)
    except Failure:
        raise Failure("the window manager drew no caption on the intro")
    places_early = w.can(PLACE_BEFORE_MAPPING)
    if places_early:
        wait_centred(w, intro, "intro")
    else:
        near_centre(w, intro, "intro", slack=40)  # a caption's height at the most
    w.continue_intro()
    main = w.x.wait_window(MAIN_TITLE)
    w.x.wait_focus(main)
    main_frame = wait_centred(w, main, "main dialog")
    w.open_about()
    about = w.x.wait_window(ABOUT_TITLE)
    w.x.wait_focus(about)
    if places_early:
        wait_centred(w, about, "About dialog")
    w.close_about(main)
    keeps_place = w.can(KEEP_PLACE_ON_SHOW)
    # About hides the main dialog and shows it again: it comes back where it stood, each time;
    # where the window manager moves it, it still comes back whole.
    for round_number in (1, 2, 3):
        what = f"the main dialog after About, round {round_number}"
        if keeps_place:
            try:
                wait_until(lambda: w.x.outer_frame(main) == main_frame, f"{what} to stand still",
                           timeout=3)
            except Failure:
                raise Failure(f"{what} stands at {w.x.outer_frame(main)}, before at {main_frame}")
        else:
            w.x.wait_focus(main)
            size = w.x.outer_frame(main)[2:]
            expect(size == main_frame[2:], f"{what} is {size} large, before {main_frame[2:]}")
        if round_number < 3:
            w.open_about()
            w.x.wait_focus(w.x.wait_window(ABOUT_TITLE))
            w.close_about(main)
    final_frame = w.x.outer_frame(main)
    w.x.key("ctrl+x")
    expect(run.wait_exit() == 0, "Exit did not end the program with status 0")
    ini = w.read_ini()
    saved = tuple(int(ini.get("Position", k, fallback="-1")) for k in ("X", "Y", "H", "V"))
    expect(saved == final_frame, f"saved {saved}, the main dialog's frame was {final_frame}")


def minimise_undone(w, window, name):
    """A minimise the window manager does to a dialog without a minimise box is undone."""
    w.can(ICONIFY)  # where it cannot, the dialog must still show and take the keys
    w.x.run(["xdotool", "windowminimize", str(window)])
    try:
        wait_until(lambda: w.x.is_minimised(window), f"the window manager to minimise the {name}",
                   timeout=1)
        step(f"the window manager minimised the {name}")
    except Failure:
        step(f"the {name} was back before it was seen minimised")
    wait_until(lambda: w.x.is_shown(window), f"the {name} to be shown again")
    time.sleep(0.5)  # a late minimise would still leave it hidden now
    expect(w.x.is_shown(window), f"the {name} is minimised")
    w.x.wait_focus(window)


def no_minimise_box(w):
    """No dialog without a minimise box stays minimised: the intro, About, the file dialog and
    the question."""
    run = w.start()
    intro = w.x.wait_window(INTRO_TITLE)
    w.x.wait_focus(intro)
    minimise_undone(w, intro, "intro")
    w.continue_intro()
    main = w.x.wait_window(MAIN_TITLE)
    w.x.wait_focus(main)
    w.open_about()
    about = w.x.wait_window(ABOUT_TITLE)
    w.x.wait_focus(about)
    minimise_undone(w, about, "About dialog")
    w.close_about(main)
    # Qt's own windows have no minimise box either; minimised, a box would take the main dialog
    # along and leave nothing on the screen.
    make_file(os.path.join(w.workdir, "some.txt"), 0)
    dialog = MainDialog(w.x, main)
    dialog.click_directory_box()
    file_dialog = w.x.wait_window(DIRECTORY_DIALOG_TITLE)
    w.x.wait_focus(file_dialog)
    minimise_undone(w, file_dialog, "file dialog")
    w.choose_in_file_dialog(DIRECTORY_DIALOG_TITLE, os.path.join(w.workdir, "some.txt"), dialog)
    dialog.click_restamp()
    question = w.x.wait_window(CONFIRM_TITLE)
    w.x.wait_focus(question)
    minimise_undone(w, question, "question")
    expect(w.x.is_shown(main), "the main dialog is gone with the question")
    w.answer_box(CONFIRM_TITLE, "Escape")
    w.x.wait_focus(main)
    w.x.key("ctrl+x")
    expect(run.wait_exit() == 0, "Exit did not end the program with status 0")


def the_main_window(w, visible_only):
    """The main dialog's X window, looked up afresh: going topmost may give it a new one."""
    found = w.x.find_windows(MAIN_TITLE, visible_only=visible_only)
    return found[0] if len(found) == 1 else None


def start_state(w, top, minstart):
    """One start with the two options as given; returns after Exit."""
    case = f"TOP={top} MINSTART={minstart}"
    w.write_ini(f"[Flags]\nTOP={top}\nMINSTART={minstart}\n")
    run = w.start()
    w.continue_intro()
    wait_until(lambda: the_main_window(w, False), f"{case}: the main dialog to exist")
    if minstart and w.can(ICONIFY):
        def minimised():
            found = the_main_window(w, False)
            return found if found is not None and w.x.is_minimised(found) else None
        wait_until(minimised, f"{case}: the main dialog to start minimised")
        time.sleep(0.5)  # and to stay so
        window = minimised()
        expect(window is not None, f"{case}: the main dialog came up after minimising")
        w.x.request_activation(window)
    window = wait_until(lambda: the_main_window(w, True), f"{case}: the main dialog to show")
    w.x.wait_focus(window)
    def above():
        return "_NET_WM_STATE_ABOVE" in w.x.net_wm_state(window)
    if top and not w.can(KEEP_ON_TOP):
        w.x.key("ctrl+x")
        expect(run.wait_exit() == 0, f"{case}: Exit did not end the program with status 0")
        return
    try:
        wait_until(lambda: above() == bool(top), f"{case}: the stacking to settle")
    except Failure:
        pass
    step(f"{case}: shown, above={above()}")
    expect(above() == bool(top), f"{case}: the shown main dialog is "
                                 f"{'' if above() else 'not '}topmost")
    w.x.key("ctrl+x")
    expect(run.wait_exit() == 0, f"{case}: Exit did not end the program with status 0")


def minimised_and_topmost_start(w):
    """Every combination of always on Top and start Minimized starts as the options say."""
    for top, minstart in ((0, 0), (1, 0), (0, 1), (1, 1)):
        start_state(w, top, minstart)


def planted_placement(w):
    """A settings file left by anyone: its numbers never make the main dialog larger than the
    screen or put it off every screen, and what the program did not use stays in the file."""
    cases = (("X=0\nY=0\nH=2000000000\nV=2000000000\n", False),
             ("X=0\nY=0\nH=20000\nV=20000\n", False),
             ("X=27648\nY=-27648\n", True))
    for position, off_screen in cases:
        text = f"[Flags]\nWINPSAVE=0\n[Position]\n{position}"
        w.write_ini(text)
        run = w.start(program="prlimit", args=(f"--as={ADDRESS_SPACE_CAP}", "--", w.program))
        w.continue_intro()
        main = w.x.wait_window(MAIN_TITLE)
        w.x.wait_focus(main)
        if off_screen:
            wait_centred(w, main, "main dialog")
        x, y, width, height = w.x.outer_frame(main)
        step(f"{position!r}: the main dialog's frame is {(x, y, width, height)}")
        expect(width <= SCREEN[0] and height <= SCREEN[1],
               f"{position!r}: the main dialog is {width}x{height}, larger than the screen")
        expect(x < SCREEN[0] and y < SCREEN[1] and x + width > 0 and y + height > 0,
               f"{position!r}: the main dialog stands off the screen at {(x, y)}")
        w.x.key("ctrl+x")
        expect(run.wait_exit() == 0, "Exit did not end the program with status 0")
        with open(w.ini_path()) as f:
            kept = f.read()
        expect(position in kept, f"{position!r}: the file's position became {kept!r}")


SCENARIOS = (centred_frames, no_minimise_box, minimised_and_topmost_start, planted_placement)
