// Frame extents through _NET_REQUEST_FRAME_EXTENTS and frames measured on X, on the
// application's own X connection.
#include "platform/qt/frame_extents.h"

#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

// Xlib last: its macros would clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace zv::qt {
namespace {

// Upper bound on the polling in ExpectedFrameMargins, which sleeps on the calling thread, so a
// manager that never answers holds the caller for about this long.
constexpr auto kAnswerWait = std::chrono::milliseconds(1000);
constexpr unsigned long kPollMs = 5;
// A frame that has moved is read once more after this long, to see it stand.
constexpr unsigned long kSettleMs = 20;

// Null without an application object or when Qt runs on another platform than X11; callers take
// null as "not on X". The connection belongs to Qt and must not be closed here.
Display* ApplicationDisplay() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    return x11 != nullptr ? x11->display() : nullptr;
}

// One CARDINAL or ATOM list property of a window, as Xlib hands 32-bit items: in longs.
std::vector<unsigned long> ListProperty(Display* display, ::Window window, ::Atom property,
                                        ::Atom type, long maxItems) {
    ::Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    // Success alone proves nothing: a missing property or one of another type also reports it, so
    // the type and format are checked before the data is read as longs. Any failure gives an empty
    // list.
    if (XGetWindowProperty(display, window, property, 0, maxItems, False, type, &actualType,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && actualType == type && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    // Xlib may hand over a buffer even when the checks above fail, so freeing it does not depend
    // on them.
    if (data != nullptr) {
        XFree(data);
    }
    return items;
}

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
    // Climbs from parent to parent until the next one is the root. A client inside a manager's
    // frame yields the frame; a window without one yields itself. Zero means that a query failed.
    for (;;) {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) {
            return 0;
        }
        if (children != nullptr) {
            XFree(children);
        }
        if (parent == root || parent == 0) {
            return window;
        }
        window = parent;
    }
}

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
    // The order matters: the first XGetGeometry fills in root, which the translation needs. Its x
    // and y are relative to the parent, and the translation replaces them with root coordinates.
    if (frame == 0 ||
        XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth) == 0 ||
        XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child) == 0) {
        return std::nullopt;
    }
    placement.client = QRect(x, y, static_cast<int>(width), static_cast<int>(height));
    if (XGetGeometry(display, frame, &root, &x, &y, &width, &height, &border, &depth) == 0) {
        return std::nullopt;
    }
    // X reports sizes without the border, which lies on both sides: a width of 800 with a border
    // of 1 takes up 802.
    placement.frame =
        QRect(x, y, static_cast<int>(width + 2 * border), static_cast<int>(height + 2 * border));
    return placement;
}

// Qt counts in device-independent pixels, X in the screen's.
QRect Logical(const QRect& native, qreal ratio) {
    // Edges are rounded rather than sizes, so rectangles that touch still touch afterwards.
    // QRect's right edge is inclusive, hence the +1 and -1: at ratio 1.5, left 3 and right 302
    // become 2 and 201, a width of 200.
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
    event.xconfigure.x = client.x();
    event.xconfigure.y = client.y();
    event.xconfigure.width = client.width();
    event.xconfigure.height = client.height();
    XSendEvent(display, window, False, StructureNotifyMask, &event);
    XFlush(display);
}

}  // namespace

QMargins VisibleFrameMargins(const XPlacement& placed, std::optional<QPoint> mappedAt) {
    const QMargins around(placed.client.left() - placed.frame.left(),
                          placed.client.top() - placed.frame.top(),
                          placed.frame.right() - placed.client.right(),
                          placed.frame.bottom() - placed.client.bottom());
    QPoint margin;
    if (mappedAt) {
        const QPoint offset = *mappedAt - placed.frame.topLeft();
        // The offset counts as an unseen margin only if it lies within the left and top margins;
        // otherwise the window stands elsewhere than asked and the full margins are kept. With
        // margins of 10 on the left and 35 on top, an offset of (6, 5) leaves 4 and 30.
        if (offset.x() >= 0 && offset.x() <= around.left() && offset.y() >= 0 &&
            offset.y() <= around.top()) {
            margin = offset;
        }
    }
    // Nothing measures the unseen part on the right and bottom, so it is taken to equal the left
    // and top, and clamped at zero where the frame is thinner there.
    return {around.left() - margin.x(), around.top() - margin.y(),
            std::max(around.right() - margin.x(), 0), std::max(around.bottom() - margin.y(), 0)};
}

// Without an X display there is nothing to measure by hand, so the answer is true.
bool QtMeasuresFrames() {
    Display* display = ApplicationDisplay();
    return display == nullptr ||
           WindowManagerOffers(display, XInternAtom(display, "_NET_FRAME_EXTENTS", False));
}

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
    // Asks for a border width only, leaving position and size out of the request. A manager that
    // redirects requests receives this one and may place its frame anew while handling it.
    XConfigureWindow(display, id, CWBorderWidth, &unchanged);
    XSync(display, False);
    const auto deadline = std::chrono::steady_clock::now() + moveWait;
    std::optional<XPlacement> now = before;
    // Ends at the first change of the frame's corner, a failed read or the deadline. A frame that
    // never moves is no failure: its last reading is used.
    while (now && now->frame.topLeft() == before->frame.topLeft() &&
           std::chrono::steady_clock::now() < deadline) {
        QThread::msleep(kPollMs);
        now = ReadPlacement(display, id);
    }
    if (now && now->frame.topLeft() != before->frame.topLeft()) {
        std::optional<XPlacement> settled;
        // Each round keeps the previous reading in settled and takes a new one, until two in a row
        // agree. Corners at 0, 20, 26, 26 stop at the second 26. The extra moveWait bounds a frame
        // that keeps moving.
        do {
            QThread::msleep(kSettleMs);
            settled = std::exchange(now, ReadPlacement(display, id));
        } while (now && settled && now->frame != settled->frame &&
                 std::chrono::steady_clock::now() < deadline + moveWait);
    }
    if (!now) {
        return std::nullopt;
    }
    // Must come before the conversion below, since the event carries native pixels.
    TellClientWhereItIs(display, id, now->client);
    const qreal ratio = window->devicePixelRatioF();
    return XPlacement{Logical(now->client, ratio), Logical(now->frame, ratio)};
}

std::optional<QMargins> ExpectedFrameMargins(QWidget* window) {
    Display* display = ApplicationDisplay();
    if (display == nullptr || window == nullptr) {
        return std::nullopt;
    }
    const ::Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    const ::Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    // Leaving here spares the caller the full wait for an answer that would not come.
    if (!WindowManagerOffers(display, request)) {
        return std::nullopt;
    }
    const auto id = static_cast<::Window>(window->winId());
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = request;
    event.xclient.format = 32;
    // Sent to the root with the redirect mask, which is how a window manager receives requests;
    // the event's window field says which window is meant.
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
    // The manager answers by setting the property on the window: left, right, top, bottom.
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    do {
        const std::vector<unsigned long> v = ListProperty(display, id, extents, XA_CARDINAL, 4);
        if (v.size() == 4) {
            // QMargins takes left, top, right, bottom, so the middle two values swap: 4, 6, 30, 5
            // becomes left 4, top 30, right 6, bottom 5.
            return QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                            static_cast<int>(v[3]));
        }
        QThread::msleep(kPollMs);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

}  // namespace zv::qt
