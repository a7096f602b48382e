"""Scenarios about the ways input reaches the main dialog: pastes, drops and the pointer."""

import os

from harness import Failure, wait_until
from program import local_epoch


def expect(condition, message):
    if not condition:
        raise Failure(message)


def make_file(path, stamp):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("data\n")
    os.utime(path, ns=(stamp * 10**9, stamp * 10**9))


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
    """A file dropped while another program's window is active makes the main dialog active."""
    target = os.path.join(w.root, "drops", "dropped.txt")
    make_file(target, local_epoch(2001, 2, 3, 4, 5, 6))
    run, main = w.open_main()
    w.x.processes.start(["xmessage", "-geometry", "+700+700", "a file manager"],
                        env=w.x.env(), stdout=w.x.log, stderr=w.x.log)
    other = w.x.wait_window(r"^xmessage$")
    w.x.run(["xdotool", "windowactivate", str(other)])
    wait_until(lambda: w.x.active_window() == other, "the other window to be active")
    w.drop_files(main, target)
    wait_until(lambda: w.x.active_window() == main.window, "the main dialog to be active")
    w.x.wait_focus(main.window)
    w.x.key("ctrl+x")  # the keys reach the main dialog
    expect(run.wait_exit() == 0, "Ctrl+X after the drop did not run Exit")


SCENARIOS = (pasted_entries, drop_activates)
