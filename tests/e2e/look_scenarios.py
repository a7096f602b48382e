"""Scenarios about where the dialogs stand and how they show: centring, minimising, start-up."""

import os
import signal
import time

from harness import (ICONIFY, KEEP_ON_TOP, PLACE_BEFORE_MAPPING, DialogWindow,
                     Failure, expect, step, wait_until)
from program import (ABOUT_TITLE, CONFIRM_TITLE, DIRECTORY_DIALOG_TITLE, INTRO_TITLE, INTRO_UNITS,
                     MAIN_TITLE, MainDialog, make_file)

SCREEN = (1280, 1024)  # the harness's Xvfb screen
# Several times a normal start's address space (about 300 MB), far below what a window as
# large as a planted file asks for would take: a fault fails the program, not the machine.
ADDRESS_SPACE_CAP = 1 << 30


def margins(frame):
    """Space left, right, above and below the frame on the screen."""
    x, y, width, height = frame
    return x, SCREEN[0] - x - width, y, SCREEN[1] - y - height


def wait_placed(holds, waiting, failure):
    """Waits for holds(); when it does not come, failure() tells where the window stands."""
    try:
        wait_until(holds, waiting)
    except Failure:
        raise Failure(failure())


def wait_centred(w, window, name):
    def centred():
        left, right, above, below = margins(w.x.outer_frame(window))
        return abs(left - right) <= 1 and abs(above - below) <= 1
    wait_placed(centred, f"the {name} to stand in the middle of the screen",
                lambda: f"the {name} is not centred: left, right, above, below = "
                        f"{margins(w.x.outer_frame(window))}")
    frame = w.x.outer_frame(window)
    step(f"{name} frame {frame}: left, right, above, below = {margins(frame)}")
    return frame


def placed_by_client(w, window, name):
    """A window centred by its client area alone, as when its frame cannot be known before it
    is mapped: the frame's corner stands where the client's would in the middle of the screen."""
    def corners():
        _, _, width, height = w.x.geometry(window)[0]
        x, y, _, _ = w.x.outer_frame(window)
        return (x, y), ((SCREEN[0] - width) // 2, (SCREEN[1] - height) // 2)

    def there():
        (x, y), (want_x, want_y) = corners()
        return abs(x - want_x) <= 1 and abs(y - want_y) <= 1
    wait_placed(there, f"the {name}'s frame to stand where its client centred would",
                lambda: f"the {name}'s frame stands at {corners()[0]}, its client centred at "
                        f"{corners()[1]}")
    step(f"{name} frame at {corners()[0]}: left, right, above, below = "
         f"{margins(w.x.outer_frame(window))}")


def near_centre(w, window, name, slack):
    """Where the window manager places by itself: the frame stands within slack of the middle."""
    def near():
        left, right, above, below = margins(w.x.outer_frame(window))
        return abs(left - right) <= slack and abs(above - below) <= slack
    wait_placed(near, f"the {name} to stand near the middle of the screen",
                lambda: f"the {name} is far from the middle: left, right, above, below = "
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
    if w.can(PLACE_BEFORE_MAPPING):
        wait_centred(w, intro, "intro")
    else:
        placed_by_client(w, intro, "intro")
    w.continue_intro()
    main = w.x.wait_window(MAIN_TITLE)
    w.x.wait_focus(main)
    main_frame = wait_centred(w, main, "main dialog")
    w.open_about()
    about = w.x.wait_window(ABOUT_TITLE)
    w.x.wait_focus(about)
    wait_centred(w, about, "About dialog")
    w.close_about(main)
    # About hides the main dialog and shows it again: it comes back where it stood, each time.
    for round_number in (1, 2, 3):
        what = f"the main dialog after About, round {round_number}"
        try:
            wait_until(lambda: w.x.outer_frame(main) == main_frame, f"{what} to stand still",
                       timeout=3)
        except Failure:
            raise Failure(f"{what} stands at {w.x.outer_frame(main)}, before at {main_frame}")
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


# How long the window manager is left stopped: longer than the program waits for a window it
# shows to be mapped. The program is stopped for a moment only: what matters is that the
# manager's answers are all there when it goes on.
MANAGER_HOLD = 2.5
PROGRAM_HOLD = 0.4
MAIN_FRAME_SLACK = 40  # a caption's height at the most, as for a dialog the manager places itself


def created(w, run, title):
    """The run's window titled title, as soon as it exists on X, mapped or not (a window of the
    run before may not be gone yet)."""
    def found():
        out = w.x.run(["xdotool", "search", "--all", "--pid", str(run.pid), "--name", title],
                      check=False).stdout
        return [int(window) for window in out.split()]
    return wait_until(found, f"a window titled {title} of pid {run.pid} to exist")[0]


def held(what, stop, go, hold):
    step(f"{what} stopped for {hold} s")
    stop()
    time.sleep(hold)
    go()


def placement_in_any_order(w):
    """The window manager's answers, maps and configures and the program's own steps come in
    another order when either is stopped for a moment: the intro and the main dialog still get
    their templates' client areas and the main dialog stands centred, in every order."""
    wm = w.x.wm
    places_early = w.can(PLACE_BEFORE_MAPPING)

    def program(run):
        return (lambda: os.kill(run.pid, signal.SIGSTOP), lambda: os.kill(run.pid, signal.SIGCONT))

    def shown_intro():
        intro = w.x.wait_window(INTRO_TITLE)
        w.x.wait_focus(intro)
        return intro

    def manager_as_the_intro_is_made():
        # Longer than the program waits for the intro to be mapped: the intro's frame is learnt
        # only once the manager goes on, after the wait has given up.
        run = w.start()
        created(w, run, INTRO_TITLE)
        held("the window manager", wm.freeze, wm.thaw, MANAGER_HOLD)
        return run, shown_intro(), None

    def program_as_the_intro_maps():
        run = w.start()
        created(w, run, INTRO_TITLE)
        held("the program", *program(run), PROGRAM_HOLD)
        return run, shown_intro(), None

    def program_from_the_intro_to_continue():
        # The intro's map, expose and focus and the Continue key reach the program at once.
        run = w.start()
        intro = created(w, run, INTRO_TITLE)
        stop, go = program(run)
        stop()
        step("the program stopped until the intro is mapped and Continue pressed")
        try:
            wait_until(lambda: w.x.is_shown(intro), "the manager to map the intro", timeout=3)
            w.x.wait_focus(intro, timeout=2)
            w.x.key("Return")
            go()
        except Failure:  # a manager that maps or focuses a window only as its program answers
            step("the manager waits for the program: it goes on first")
            go()
            w.x.wait_focus(intro)
            w.x.key("Return")
        return run, intro, None

    def manager_as_the_intro_gives_way():
        run = w.start()
        intro = shown_intro()
        return run, intro, (wm.freeze, wm.thaw)

    def program_as_the_intro_gives_way():
        run = w.start()
        intro = shown_intro()
        return run, intro, program(run)

    for order in (manager_as_the_intro_is_made, program_as_the_intro_maps,
                  program_from_the_intro_to_continue, manager_as_the_intro_gives_way,
                  program_as_the_intro_gives_way):
        step(f"order: {order.__name__}")
        run, intro, around_continue = order()
        if order != program_from_the_intro_to_continue:
            DialogWindow(w.x, intro, INTRO_UNITS, "intro")
        if order == program_from_the_intro_to_continue:
            pass  # Continue is pressed already
        elif around_continue:
            stop, go = around_continue
            stop()
            w.x.key("Return")  # Continue, taken by the intro once the process goes on
            if stop == wm.freeze:
                created(w, run, MAIN_TITLE)  # the program goes on; its dialog waits for the manager
            time.sleep(MANAGER_HOLD if stop == wm.freeze else PROGRAM_HOLD)
            go()
        else:
            w.x.key("Return")
        w.x.wait_gone(INTRO_TITLE)
        main = MainDialog(w.x, w.x.wait_window(MAIN_TITLE))
        w.x.wait_focus(main.window)
        if places_early:
            wait_centred(w, main.window, "main dialog")
        else:
            # A compositor that places a window itself when it cannot be given the frame before
            # mapping teaches no frame, and moves no window once mapped: the main dialog then
            # stands by a guessed frame, off by half a frame at the most.
            near_centre(w, main.window, "main dialog", slack=MAIN_FRAME_SLACK)
        # Once the frame stands, the client must still have the template's size: a placement
        # that took the frame off the client shows only now.
        client = w.x.geometry(main.window)[0][2:]
        expect(client == main.to_pixels(*main.units),
               f"{order.__name__}: the main dialog's client area became {client}")
        w.x.key("ctrl+x")
        expect(run.wait_exit() == 0, "Exit did not end the program with status 0")


SCENARIOS = (centred_frames, no_minimise_box, minimised_and_topmost_start, planted_placement,
             placement_in_any_order)
