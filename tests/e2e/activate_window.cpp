// A pager stand-in for the end-to-end tests: asks the window manager to activate a window.
//
// Usage: zv_activate WINDOW
// Unlike xdotool, the request carries the server's time of the click it stands for: a request
// without one takes the time the manager gets round to it, which may be later than what the
// person does next, and a manager then refuses that as older. It returns once the manager has
// handled the request, so what the person does next comes after it. Exit status: 0 sent and
// handled, 1 the manager did not answer, 2 bad use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "tests/e2e/server_clock.h"

namespace {

// Far longer than any manager takes; only a manager that has hung reaches it.
constexpr auto kManagerBound = std::chrono::seconds(10);

bool ManagerLists(Display* display, Atom feature) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool listed = false;
    if (XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_SUPPORTED", False), 0, 4096, False, XA_ATOM,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr && type == XA_ATOM && format == 32) {
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count && !listed; ++i) {
            listed = atoms[i] == feature;
        }
    }
    if (data != nullptr) {
        XFree(data);
    }
    return listed;
}

// Returns once the manager has handled what was sent before: it takes client messages in order,
// and answers a frame request by setting a property, which shows. A manager that takes no frame
// requests is not waited for. False when the answer did not come within the bound.
bool AwaitManager(Display* display) {
    const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    if (!ManagerLists(display, request)) {
        return true;
    }
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    const Window probe =
        XCreateWindow(display, DefaultRootWindow(display), -1, -1, 1, 1, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWEventMask, &attributes);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = probe;
    event.xclient.message_type = request;
    event.xclient.format = 32;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
    const auto deadline = std::chrono::steady_clock::now() + kManagerBound;
    bool answered = false;
    while (!answered && std::chrono::steady_clock::now() < deadline) {
        while (!answered && XPending(display) > 0) {
            XEvent seen;
            XNextEvent(display, &seen);
            answered = seen.type == PropertyNotify && seen.xproperty.window == probe &&
                       seen.xproperty.atom == extents;
        }
        pollfd readable{ConnectionNumber(display), POLLIN, 0};
        poll(&readable, 1, 20);
    }
    XDestroyWindow(display, probe);
    return answered;
}

}  // namespace

int main(int argc, char** argv) {
    char* end = nullptr;
    const unsigned long window = argc == 2 ? std::strtoul(argv[1], &end, 0) : 0;
    if (window == 0 || end == nullptr || *end != '\0') {
        std::fprintf(stderr, "usage: zv_activate WINDOW\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "zv_activate: cannot open the display\n");
        return 2;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // from a pager, on the person's behalf
    event.xclient.data.l[1] = static_cast<long>(ServerClock(display).Now());
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
    const bool handled = AwaitManager(display);
    XCloseDisplay(display);
    if (!handled) {
        std::fprintf(stderr, "zv_activate: the window manager did not answer\n");
        return 1;
    }
    return 0;
}
