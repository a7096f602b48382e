// Frame extents through _NET_REQUEST_FRAME_EXTENTS and frames measured on X, on the
// application's own X connection; the manager's answer is waited for on one of its own.
#include "platform/qt/windows/frame_extents.h"
#include "platform/qt/windows/x11_display.h"

#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/qt/windows/property_watch.h"

// Xlib last: its macros would clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zv::qt {
namespace {

// A stand-in window is framed as soon as the manager has taken it.
constexpr auto kProbeWait = std::chrono::milliseconds(500);
// The pause between two looks at a frame that is expected to move, so that the wait does not spin
// on the server.
constexpr unsigned long kPollMs = 5;
// A frame that has moved is read once more after this long, to see it stand.
constexpr unsigned long kSettleMs = 20;

// Looks for the feature among the atoms the manager lists on the root window. Nothing is
// remembered here between calls, so the list is asked for each time.
bool WindowManagerOffers(Display* display, ::Atom feature) {
    const ::Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
    for (unsigned long atom :
         ListProperty(display, DefaultRootWindow(display), supported, XA_ATOM, 4096)) {
        if (atom == feature) {
            return true;
        }
    }
    return false;
}

::Window TopLevelOf(Display* display, ::Window window) {
    // Climbs from parent to parent until the next one is the root. Under a manager that puts
    // clients into frames this ends at the frame; a window directly below the root is returned
    // itself.
    for (;;) {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) {
            // 0 stands for a failed query, and ReadPlacement turns it into no placement.
            return 0;
        }
        // Xlib allocates the list of children although only the parent is wanted, so it is freed
        // on each round.
        if (children != nullptr) {
            XFree(children);
        }
        if (parent == root || parent == 0) {
            return window;
        }
        window = parent;
    }
}

// Gives both rectangles in root coordinates and screen pixels. XGetGeometry reports the client's
// position relative to its parent, so XTranslateCoordinates replaces it with that of the client's
// origin on the root. It also needs the root that the first call fills in, so the order of the
// conditions matters.
std::optional<XPlacement> ReadPlacement(Display* display, ::Window window) {
    const ::Window frame = TopLevelOf(display, window);
    ::Window root = 0;
    ::Window child = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    XPlacement placement;
    if (frame == 0 ||
        XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth) == 0 ||
        XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child) == 0) {
        return std::nullopt;
    }
    placement.client = QRect(x, y, static_cast<int>(width), static_cast<int>(height));
    if (XGetGeometry(display, frame, &root, &x, &y, &width, &height, &border, &depth) == 0) {
        return std::nullopt;
    }
    // The frame's parent is the root, so its position needs no translation. X leaves the border
    // out of the size: a width of 300 with a border of 2 takes up 304.
    placement.frame =
        QRect(x, y, static_cast<int>(width + 2 * border), static_cast<int>(height + 2 * border));
    return placement;
}

// Qt counts in device-independent pixels, X in the screen's.
QRect Logical(const QRect& native, qreal ratio) {
    // The edges are rounded, not the sizes, so rectangles that share an edge still do afterwards.
    // QRect's right is left + width - 1, hence the + 1 and - 1: at ratio 1.5, left 30 and width
    // 300 give left 20 and right 330 / 1.5 - 1 = 219, a width of 200.
    return QRect(QPoint(qRound(native.left() / ratio), qRound(native.top() / ratio)),
                 QPoint(qRound((native.right() + 1) / ratio) - 1,
                        qRound((native.bottom() + 1) / ratio) - 1));
}

// What a window manager sends when it moves a frame: without it, Qt keeps its client where it
// was before the manager placed it, and places its popups by that.
void TellClientWhereItIs(Display* display, ::Window window, const QRect& client) {
    XEvent event{};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.event = window;
    event.xconfigure.window = window;
    // A configure event sent by a client carries root coordinates, in the screen's pixels, not a
    // position within the frame.
    event.xconfigure.x = client.x();
    event.xconfigure.y = client.y();
    event.xconfigure.width = client.width();
    event.xconfigure.height = client.height();
    XSendEvent(display, window, False, StructureNotifyMask, &event);
    XFlush(display);
}

}  // namespace

// Without mappedAt this is the whole frame: a frame at (100,100) of 320 by 240 around a client at
// (110,130) of 300 by 200 gives left 10, top 30, right 10, bottom 10. With mappedAt, the strip
// between the frame's corner and that point is taken off each side: (104,104) leaves 6, 26, 6, 6.
std::optional<QMargins> VisibleFrameMargins(const XPlacement& placed,
                                            std::optional<QPoint> mappedAt) {
    const QMargins around(placed.client.left() - placed.frame.left(),
                          placed.client.top() - placed.frame.top(),
                          placed.frame.right() - placed.client.right(),
                          placed.frame.bottom() - placed.client.bottom());
    if (!mappedAt) {
        return around;
    }
    const QPoint margin = *mappedAt - placed.frame.topLeft();
    // The point must lie between the frame's corner and the client's; elsewhere it says nothing
    // about the frame's edges.
    if (margin.x() < 0 || margin.x() > around.left() || margin.y() < 0 ||
        margin.y() > around.top()) {
        return std::nullopt;
    }
    // The strip is measured at the left and top and assumed equal opposite. The right and bottom
    // may be thinner than it, so they stop at 0.
    return QMargins(around.left() - margin.x(), around.top() - margin.y(),
                    std::max(around.right() - margin.x(), 0),
                    std::max(around.bottom() - margin.y(), 0));
}

bool QtMeasuresFrames() {
    Display* display = ApplicationDisplay();
    // Without an X display the answer is true. ManagerTellsFrames asks the same of the manager but
    // answers false there.
    return display == nullptr ||
           WindowManagerOffers(display, XInternAtom(display, "_NET_FRAME_EXTENTS", False));
}

bool ManagerTellsFrames() {
    Display* display = ApplicationDisplay();
    return display != nullptr &&
           WindowManagerOffers(display, XInternAtom(display, "_NET_FRAME_EXTENTS", False));
}

// Prompts the manager with a configure request, waits up to moveWait for the frame to move, then
// for it to stand still, and returns the placement in Qt's pixels. It blocks the calling thread,
// and a frame that does not move is returned where it was.
std::optional<XPlacement> MeasureOnX(QWidget* window, std::chrono::milliseconds moveWait) {
    Display* display = ApplicationDisplay();
    if (display == nullptr || window == nullptr) {
        return std::nullopt;
    }
    const auto id = static_cast<::Window>(window->winId());
    const std::optional<XPlacement> before = ReadPlacement(display, id);
    if (!before) {
        return std::nullopt;
    }
    XWindowChanges unchanged{};
    unchanged.border_width = 0;
    // The request names neither position nor size, but a manager that redirects its clients'
    // requests still receives it and may place the frame anew.
    XConfigureWindow(display, id, CWBorderWidth, &unchanged);
    // The server has the request before the waiting time starts.
    XSync(display, False);
    const auto deadline = std::chrono::steady_clock::now() + moveWait;
    std::optional<XPlacement> now = before;
    while (now && now->frame.topLeft() == before->frame.topLeft() &&
           std::chrono::steady_clock::now() < deadline) {
        QThread::msleep(kPollMs);
        now = ReadPlacement(display, id);
    }
    if (now && now->frame.topLeft() != before->frame.topLeft()) {
        std::optional<XPlacement> settled;
        do {
            QThread::msleep(kSettleMs);
            // settled takes the previous reading and now a fresh one, so two readings a pause
            // apart are compared. With tops of 10, 14 and 14 the second round finds them equal and
            // stops. The limit is twice moveWait from the start: 200 ms for a moveWait of 100.
            settled = std::exchange(now, ReadPlacement(display, id));
        } while (now && settled && now->frame != settled->frame &&
                 std::chrono::steady_clock::now() < deadline + moveWait);
    }
    if (!now) {
        return std::nullopt;
    }
    // Sent before the conversion below, as the event counts in the screen's pixels.
    TellClientWhereItIs(display, id, now->client);
    const qreal ratio = window->devicePixelRatioF();
    return XPlacement{Logical(now->client, ratio), Logical(now->frame, ratio)};
}

namespace {

// A property without exactly four values counts as not told. QMargins wants the top second, where
// the property has the right side: 5, 6, 30, 7 becomes left 5, top 30, right 6, bottom 7.
std::optional<QMargins> ExtentsOf(Display* display, ::Window window) {
    const ::Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    const std::vector<unsigned long> v = ListProperty(display, window, extents, XA_CARDINAL, 4);
    if (v.size() != 4) {
        return std::nullopt;
    }
    // left, right, top, bottom
    return QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                    static_cast<int>(v[3]));
}

// The window must be on the server, as the caller has made sure (XSync), before it is watched.
PropertyWatch WatchExtents(Display* display, ::Window window) {
    // The watch gets the display's name, not this connection. Window ids and atoms belong to the
    // server, so they mean the same on another connection.
    return {DisplayString(display), static_cast<std::uint32_t>(window),
            static_cast<std::uint32_t>(XInternAtom(display, "_NET_FRAME_EXTENTS", False))};
}

// Woken as the manager sets the property rather than looking again every few milliseconds: a
// manager answers within a millisecond or two, and one that never does is given up at the bound.
std::optional<QMargins> Await(Display* display, ::Window window, PropertyWatch& watch,
                              std::chrono::milliseconds wait) {
    // Fixed once, so that wake-ups do not lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    do {
        // Read before the first wait, so extents already present are returned at once, and again
        // after each change, which need not have brought a usable value.
        if (std::optional<QMargins> told = ExtentsOf(display, window)) {
            return told;
        }
    } while (watch.AwaitChange(deadline));
    return std::nullopt;
}

std::optional<QMargins> Requested(Display* display, ::Window window,
                                  std::chrono::milliseconds answerWait) {
    XSync(display, False);
    // The watch starts before the request is sent; an answer in between would otherwise go
    // unnoticed.
    PropertyWatch watch = WatchExtents(display, window);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    event.xclient.format = 32;
    // Sent to the root with the masks a manager selects there; the window field tells it which
    // window is meant.
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
    return Await(display, window, watch, answerWait);
}

void CopyProperty(Display* display, ::Window from, ::Window to, const char* name) {
    const ::Atom property = XInternAtom(display, name, False);
    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // At most 64 units of 32 bits are read. A property the source lacks comes back with type None,
    // and the target is then left without it.
    if (XGetWindowProperty(display, from, property, 0, 64, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && type != None) {
        // Type and format pass through unchanged, and Xlib uses the same memory layout for reading
        // and writing, so the data needs no conversion.
        XChangeProperty(display, to, property, type, format, PropModeReplace, data,
                        static_cast<int>(count));
    }
    if (data != nullptr) {
        XFree(data);
    }
}

// A window with the same hints, mapped as an icon and kept off the task bar, is framed by the
// manager without being shown; it is gone again before the real window is mapped.
std::optional<QMargins> Probed(Display* display, ::Window window) {
    const ::Window root = DefaultRootWindow(display);
    const ::Window probe = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    // These hints can decide what frame a manager draws, so they are copied before mapping, when
    // it reads them.
    for (const char* name : {"_MOTIF_WM_HINTS", "_NET_WM_WINDOW_TYPE", "WM_TRANSIENT_FOR"}) {
        CopyProperty(display, window, probe, name);
    }
    XWMHints hints{};
    hints.flags = StateHint | InputHint;
    hints.initial_state = IconicState;
    // Tells the manager that this window does not want the keyboard focus.
    hints.input = False;
    XSetWMHints(display, probe, &hints);
    const std::array<::Atom, 3> states{XInternAtom(display, "_NET_WM_STATE_HIDDEN", False),
                                       XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False),
                                       XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False)};
    // Format 32 is passed to Xlib as an array of longs, which Atom is, so the array can be handed
    // over as it stands.
    XChangeProperty(display, probe, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(states.data()),
                    static_cast<int>(states.size()));
    // The watch uses another connection, so the new window must have reached the server first. It
    // is mapped only once watched, so a quick answer is not missed.
    XSync(display, False);
    PropertyWatch watch = WatchExtents(display, probe);
    XMapWindow(display, probe);
    XFlush(display);
    const std::optional<QMargins> told = Await(display, probe, watch, kProbeWait);
    XDestroyWindow(display, probe);
    XFlush(display);
    return told;
}

}  // namespace

void MoveClientOnX(QWidget* window, QPoint topLeft) {
    Display* display = ApplicationDisplay();
    if (display == nullptr || window == nullptr) {
        return;
    }
    const qreal ratio = window->devicePixelRatioF();
    // From Qt's pixels to the screen's: (100,40) at ratio 1.5 becomes (150,60).
    XMoveWindow(display, static_cast<::Window>(window->winId()), qRound(topLeft.x() * ratio),
                qRound(topLeft.y() * ratio));
    XFlush(display);
}

// Reads what the manager has already set, without asking or waiting. Each side is rounded by
// itself: a top of 37 at ratio 1.5 becomes 25.
std::optional<QMargins> ToldFrameMargins(QWidget* window) {
    Display* display = ApplicationDisplay();
    if (display == nullptr || window == nullptr) {
        return std::nullopt;
    }
    const std::optional<QMargins> told = ExtentsOf(display, static_cast<::Window>(window->winId()));
    if (!told) {
        return std::nullopt;
    }
    const qreal ratio = window->devicePixelRatioF();
    return QMargins(qRound(told->left() / ratio), qRound(told->top() / ratio),
                    qRound(told->right() / ratio), qRound(told->bottom() / ratio));
}

QMargins MeasuredFrame(std::optional<QMargins> told, QMargins guess, bool captioned) {
    // A caption takes up room, so all-zero margins for a captioned window are not believed and the
    // guess is used. Without a caption, zero is a valid answer.
    if (!told || (captioned && told->isNull())) {
        return guess;
    }
    return *told;
}

FrameEstimate ExpectedFrameMargins(QWidget* window, bool captioned, bool mayProbe,
                                   std::chrono::milliseconds answerWait) {
    Display* display = ApplicationDisplay();
    if (display == nullptr || window == nullptr) {
        return {};
    }
    // The window is made on X only to be asked about: made before its first placement, Qt
    // would place it otherwise under a manager that tells nothing.
    FrameEstimate estimate;
    if (WindowManagerOffers(display, XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False))) {
        estimate.frame = Requested(display, static_cast<::Window>(window->winId()), answerWait);
        estimate.unanswered = !estimate.frame;
    } else if (mayProbe &&
               WindowManagerOffers(display, XInternAtom(display, "_NET_FRAME_EXTENTS", False))) {
        estimate.frame = Probed(display, static_cast<::Window>(window->winId()));
    }
    // Comes after unanswered is set: zero margins for a captioned window are dropped as unusable,
    // yet the manager did answer.
    if (estimate.frame && captioned && estimate.frame->isNull()) {
        estimate.frame.reset();
    }
    return estimate;
}

}  // namespace zv::qt
