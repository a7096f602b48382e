"""Drags from real file managers (Nautilus, Thunar, Dolphin) with the real pointer: the file
manager shows a folder, the person presses the button on a file's label, moves to the main
dialog and lets go there. The label is found where the window changes as the file takes its
name, and every wait is for what the file manager shows (its pictures, its pointer)."""

import os
import shutil

from harness import Failure, expect, step, wait_until
from input_scenarios import PointerWatch
from program import local_epoch, make_file
from window_managers import WIDTH

# Where the file manager's window is asked to stand: at the screen's right, beside the main
# dialog, which is centred; a manager may make it wider, but it must leave the dialog's left
# part, where the drop goes and the Current Date field shows it, free.
FM_SIZE = (420, 520)
FM_CLEAR_OF = 240  # pixels of the main dialog's client area, from its left, that stay in sight
DRAG_STEPS = 16
# Up from the label into the file's own icon, where no drop is taken, past GTK's and Qt's drag
# thresholds.
START_MOVES = (4, 8, 16, 24, 32)
TITLE_BAR_MIDDLE = 12  # pixels above a client area
LABEL_MOST = 160  # pixels: a file's label is no larger
BLOCK = 4  # pixels: changes are looked at in blocks of this side
GAP = 2  # blocks: changes closer than this are one patch
SETTLE_ROUNDS = 8


class FileManager:
    def __init__(self, name, argv, env, keeps_byte_names, hover_shows, drops_on_own_icon):
        self.name = name
        self.argv = argv  # the folder is appended
        self.env = env
        self.keeps_byte_names = keeps_byte_names  # hands over a name that is not UTF-8 as it is
        self.hover_shows = hover_shows  # an item under the pointer is drawn otherwise
        # It offers to take a file dropped on its own icon: the drag then begins over the
        # window's title bar instead, where nothing is taken.
        self.drops_on_own_icon = drops_on_own_icon


FILE_MANAGERS = {
    "nautilus": FileManager("Nautilus", ["nautilus", "--new-window"], {"GDK_BACKEND": "x11"},
                            True, True, False),
    "thunar": FileManager("Thunar", ["thunar"], {"GDK_BACKEND": "x11"}, True, False, False),
    "dolphin": FileManager("Dolphin", ["dolphin", "--new-window"], {"QT_QPA_PLATFORM": "xcb"},
                           False, True, True),
}


def pixels(ppm):
    """Width, height, bytes per pixel and the RGB samples of a binary PPM picture."""
    fields, pos = [], 0
    while len(fields) < 4:
        while ppm[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[pos:end])
        pos = end
    if fields[0] != b"P6":
        raise Failure(f"not a binary PPM picture: {fields}")
    width, height = int(fields[1]), int(fields[2])
    size = 3 if int(fields[3]) < 256 else 6
    return width, height, size, ppm[pos + 1:pos + 1 + width * height * size]


def changed_box(before, after):
    """The rectangle (x, y, w, h) of the one patch of pixels that differ, pixels a few apart
    taken as one patch (the lines of a label); None when none differs or more than one patch
    does."""
    width, height, size, a = pixels(before)
    b = pixels(after)[3]
    columns, rows = (width + BLOCK - 1) // BLOCK, (height + BLOCK - 1) // BLOCK
    changed = set()
    stride = width * size
    for y in range(height):
        row_a, row_b = a[y * stride:(y + 1) * stride], b[y * stride:(y + 1) * stride]
        if row_a == row_b:
            continue
        for bx in range(columns):
            span = slice(bx * BLOCK * size, min(width, (bx + 1) * BLOCK) * size)
            if row_a[span] != row_b[span]:
                changed.add((bx, y // BLOCK))
    if not changed:
        return None
    start = min(changed, key=lambda block: (block[1], block[0]))
    patch, todo = {start}, [start]
    while todo:
        bx, by = todo.pop()
        for dx in range(-GAP, GAP + 1):
            for dy in range(-GAP, GAP + 1):
                near = (bx + dx, by + dy)
                if near in changed and near not in patch:
                    patch.add(near)
                    todo.append(near)
    if patch != changed:
        return None
    left = min(bx for bx, _ in patch) * BLOCK
    top = min(by for _, by in patch) * BLOCK
    right = min(width, (max(bx for bx, _ in patch) + 1) * BLOCK)
    bottom = min(height, (max(by for _, by in patch) + 1) * BLOCK)
    return left, top, right - left, bottom - top


# The pointers of a drag the target takes, and of any drag (Qt's shows an unnamed one).
ACCEPTED_SHAPES = {"dnd-copy", "dnd-move", "dnd-link", "copy", "move", "alias"}
DRAG_SHAPES = ACCEPTED_SHAPES | {"dnd-none", "dnd-no-drop", "no-drop", "forbidden", "-"}


def open_folder(w, manager, folder, main):
    """The file manager's process and its window on folder, at the screen's right."""
    child = w.x.wm.start_desktop_program(manager.argv + [folder], w.x.env(**manager.env))
    title = os.path.basename(folder)
    window = wait_until(lambda: (w.x.find_windows(title) or [None])[-1],
                        f"{manager.name}'s window on {title}", timeout=30)
    screen_width = WIDTH
    (main_left, _, _, _), _ = w.x.geometry(main.window)
    width, height = FM_SIZE

    def placed():
        w.x.run(["xdotool", "windowsize", str(window), str(width), str(height)])
        w.x.run(["xdotool", "windowmove", str(window), str(screen_width - width), "60"])
        (left, top, _, _), _ = w.x.geometry(window)
        return left >= main_left + FM_CLEAR_OF and top >= 40
    wait_until(placed, f"{manager.name}'s window beside the main dialog")
    return child, window


def settled_picture(w, window, unlike=None):
    """The window's client area once two pictures of it in a row agree (and differ from
    unlike, when given)."""
    def settled():
        (left, top, width, height), _ = w.x.geometry(window)
        rect = (left, top, width, height)
        first = w.x.grab(rect, window)
        return first if first != unlike and w.x.grab(rect, window) == first else None
    return wait_until(settled, "the file manager's window to show the folder")


def item_point(w, manager, window, path):
    """Where the label of path stands: the change when the file, shown until now under another
    name, takes its own. A change elsewhere too, or larger than a
    label, is the window still settling (a file manager lays itself out again a while after its
    window shows); the file then takes the other name again and the change is looked at once
    more."""
    other = other_name(path)
    before = settled_picture(w, window)
    for round_ in range(SETTLE_ROUNDS):
        os.rename(other, path)
        after = settled_picture(w, window, unlike=before)
        box = changed_box(before, after)
        step(f"{manager.name} showed {os.path.basename(path)!r} in {box}")
        if box and box[2] <= LABEL_MOST and box[3] <= LABEL_MOST:
            (left, top, _, _), _ = w.x.geometry(window)
            point = left + box[0] + box[2] // 2, top + box[1] + box[3] // 2
            if manager.hover_shows:
                hovered(w, manager, window, point, after)
            return point
        # Another name each round: a file manager may miss a name that comes back at once.
        other = other_name(path, round_ + 1)
        os.rename(path, other)
        before = settled_picture(w, window, unlike=after)
    raise Failure(f"{manager.name} did not show {os.path.basename(path)!r} as one label")


def other_name(path, round_=0):
    """The name a file is shown under first: one letter more in front."""
    return os.path.join(os.path.dirname(path), b"bcdefghijk"[round_:round_ + 1] +
                        os.path.basename(path))


def hovered(w, manager, window, point, shown):
    """The pointer on the item, and the item drawn as under it: the view has taken the item as
    it now is and answers a press on it (a view that has only painted a renamed item may
    still be building it)."""
    w.x.point_at(*point)
    settled_picture(w, window, unlike=shown)
    step(f"{manager.name} shows the item under the pointer")


def start_moves(w, manager, window, point):
    """Where the pointer goes with the button held until the drag begins: up from the label into
    the file's icon, or to the window's title bar."""
    if manager.drops_on_own_icon:
        (_, top, _, _), _ = w.x.geometry(window)
        return [(point[0], point[1] - 4), (point[0], top - TITLE_BAR_MIDDLE)]
    return [(point[0], point[1] - offset) for offset in START_MOVES]


def drag_with_pointer(w, watch, start, moves, through, end):
    """The button pressed at start (a file's label) and moved through moves, until the file
    manager's pointer shows that its drag has begun; then at once to through, a window that takes no drops, and
    in steps to end, letting go once the pointer shows that the target takes the drop. Nothing
    after through takes drops, so the first pointer there that says so is the target's."""
    step(f"drag from {start} by {through} to {end} with the real pointer")
    w.x.point_at(*start)
    shapes = [watch.drained()]
    w.x.run(["xdotool", "mousedown", "1"])
    for x, y in moves:
        w.x.run(["xdotool", "mousemove", str(x), str(y)])
    while shapes[-1].split()[0] not in DRAG_SHAPES:
        shapes.append(watch.next_shape())
    w.x.run(["xdotool", "mousemove", str(through[0]), str(through[1])])
    while shapes[-1].split()[0] in ACCEPTED_SHAPES:
        shapes.append(watch.next_shape())
    for i in range(1, DRAG_STEPS + 1):
        w.x.run(["xdotool", "mousemove",
                 str(through[0] + (end[0] - through[0]) * i // DRAG_STEPS),
                 str(through[1] + (end[1] - through[1]) * i // DRAG_STEPS)])
    while shapes[-1].split()[0] not in ACCEPTED_SHAPES:
        shapes.append(watch.next_shape())
    watch.shape = shapes[-1]
    step(f"the pointer showed {[s.split()[0] for s in shapes]}")
    w.x.run(["xdotool", "mouseup", "1"])


def drop_names(w):
    """A name with spaces, a name that is not ASCII and one that is not UTF-8, dragged one by one
    from the desktop's file manager onto the main dialog with the real pointer: each is taken by
    its own name and re-stamped; a name the file manager cannot hand over as it is (one sends
    U+FFFD for the byte) is refused, and nothing else is stamped."""
    from scenarios import stable_grab  # scenarios.py imports this module

    manager = FILE_MANAGERS[w.x.wm.file_manager]
    if shutil.which(manager.argv[0]) is None:
        raise Failure(f"{manager.argv[0]} is missing (make deps installs it)")
    names = [(b"name with spaces.txt", True), ("s\u00e9ance \u00fcber.txt".encode(), True),
             (b"tw\xff.txt", manager.keeps_byte_names)]
    new = local_epoch(2001, 2, 3, 4, 5, 6)
    run, main = w.open_main()
    w.enter_stamp(main, "2001/02/03", "04:05:06")
    fields = main.screen_rect(67, 55, 44, 12)  # the Current Date field
    empty = w.x.grab(fields, main.window)
    # The way between the file manager and the dialog: a window that takes no drops.
    (left, top, width, height), _ = w.x.geometry(main.window)
    w.x.processes.start(["xmessage", "-geometry", f"+{left + 20}+{top + height + 8}", "on the way"],
                        env=w.x.env(), stdout=w.x.log, stderr=w.x.log)
    on_the_way = w.x.wait_window(r"^xmessage$")
    (wx, wy, ww, wh), _ = w.x.geometry(on_the_way)
    watch = PointerWatch(w)
    paths, shown = [], empty
    for number, (name, kept) in enumerate(names, 1):
        # A folder and a window of the file manager for each: a new window may open behind
        # the last one, and one process may serve every window.
        folder = os.path.join(os.fsencode(w.root), b"zvdrop%d" % number)
        os.makedirs(folder)
        path = os.path.join(folder, name)
        old = local_epoch(2010 + number, 6, 15, 13, 37, 42)
        make_file(other_name(path), old)
        child, window = open_folder(w, manager, os.fsdecode(folder), main)
        point = item_point(w, manager, window, path)
        drag_with_pointer(w, watch, point, start_moves(w, manager, window, point),
                          (wx + ww // 2, wy + wh // 2), main.blank_point())
        if kept:
            shown = stable_grab(w, fields, main.window, [empty, shown],
                                f"{manager.name}'s drop of {name!r}")
            main.click_restamp()
            w.wait_mtime(path, new)
            step(f"{manager.name} handed over {name!r}: re-stamped")
        else:
            wait_until(lambda: w.x.grab(fields, main.window) == empty,
                       f"the program to refuse {name!r} as {manager.name} hands it over")
            main.click_restamp()
            step(f"{manager.name} could not hand over {name!r}: refused")
        paths.append((path, new if kept else old))
        w.x.wm.end_desktop_program(child)
        w.x.wait_gone(os.path.basename(os.fsdecode(folder)))
    w.x.key("ctrl+x")
    expect(run.wait_exit() == 0, "Exit did not end the program with status 0")
    for path, stamp in paths:
        expect(os.stat(path).st_mtime_ns == stamp * 10**9, f"{path!r} carries another stamp")


SCENARIOS = (drop_names,)
