"""An assistive-technology client: what AT-SPI shows of one process, or a press of its button.

Run with Debian's /usr/bin/python3, which has pyatspi.
Usage: atspi_probe.py --pid PID tree
       atspi_probe.py --pid PID press WINDOW BUTTON
       atspi_probe.py --pid PID checks SECONDS
       atspi_probe.py --pid PID write WINDOW FIELD set|insert|force TEXT
tree prints the process's windows as JSON (role, name, checked, focused, children, and for a
window its extents on the screen: x, y, width, height, as a magnifier follows them); press does
the default action of the push button named BUTTON in the window named WINDOW; checks prints
"ready", then one JSON line [name, checked] for every check-state change the process announces,
as a screen reader hears it, for SECONDS; write sets the text of the field named FIELD in WINDOW
(set) or inserts TEXT at its caret (insert), as a screen reader's user types, and prints the
field's text afterwards, as JSON [whether the write was reported done, the text]; a field
that offers no editable text is reported not done; force sets the text without asking whether
the field offers it. Exit status 0 done, 1 not found (yet), 2 pyatspi or
the bus is missing.
"""

import argparse
import json
import sys

try:
    import pyatspi
except ImportError as error:
    print(f"no pyatspi: {error}", file=sys.stderr)
    sys.exit(2)


def describe(accessible, depth=0):
    states = accessible.getState()
    node = {
        "role": accessible.getRoleName(),
        "name": accessible.name,
        "checked": states.contains(pyatspi.STATE_CHECKED),
        "focused": states.contains(pyatspi.STATE_FOCUSED),
        "children": [],
    }
    if depth == 0:
        extents = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        node["extents"] = [extents.x, extents.y, extents.width, extents.height]
    if depth < 4:
        for index in range(accessible.childCount):
            child = accessible.getChildAtIndex(index)
            if child is not None:
                node["children"].append(describe(child, depth + 1))
    return node


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:  # an application that went away while we asked
            continue
    return None


def press(app, window_name, button_name):
    for index in range(app.childCount):
        window = app.getChildAtIndex(index)
        if window is None or window.name != window_name:
            continue
        for child_index in range(window.childCount):
            button = window.getChildAtIndex(child_index)
            if button is not None and button.getRoleName() == "push button" and \
                    button.name == button_name:
                button.queryAction().doAction(0)
                return True
    return False


def write(app, window_name, field_name, how, text):
    for index in range(app.childCount):
        window = app.getChildAtIndex(index)
        if window is None or window.name != window_name:
            continue
        for child_index in range(window.childCount):
            field = window.getChildAtIndex(child_index)
            if field is None or field.getRoleName() != "text" or field.name != field_name:
                continue
            if how == "force":
                # As a client that does not ask first: the call goes out whatever the field offers.
                try:
                    accepted = pyatspi.Atspi.EditableText.set_text_contents(field, text)
                except Exception as error:  # the application's error answer
                    print(f"refused: {error}", file=sys.stderr)
                    accepted = False
            else:
                try:
                    editable = field.queryEditableText()
                except NotImplementedError:
                    editable = None
                if editable is None:
                    accepted = False
                elif how == "set":
                    accepted = editable.setTextContents(text)
                else:
                    accepted = editable.insertText(field.queryText().caretOffset, text, len(text))
            print(json.dumps([bool(accepted), field.queryText().getText(0, -1)]))
            return True
    return False


def listen_to_checks(pid, seconds):
    from gi.repository import GLib

    def heard(event):
        try:
            if event.source.get_process_id() == pid:
                print(json.dumps([event.source.name, bool(event.detail1)]), flush=True)
        except Exception:  # the source went away
            pass

    pyatspi.Registry.registerEventListener(heard, "object:state-changed:checked")
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    print("ready", flush=True)
    pyatspi.Registry.start()
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("command", choices=("tree", "press", "checks", "write"))
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    if args.command == "checks":
        return listen_to_checks(args.pid, float(args.names[0]))
    app = application(args.pid)
    if app is None:
        return 1
    if args.command == "tree":
        windows = [describe(app.getChildAtIndex(i)) for i in range(app.childCount)]
        print(json.dumps(windows))
        return 0
    if args.command == "write":
        if len(args.names) != 4 or args.names[2] not in ("set", "insert", "force"):
            parser.error("write takes a window, a field, set, insert or force, and a text")
        return 0 if write(app, *args.names) else 1
    if len(args.names) != 2:
        parser.error("press takes a window name and a button name")
    return 0 if press(app, *args.names) else 1


if __name__ == "__main__":
    sys.exit(main())
