// A file-manager stand-in for the end-to-end tests: drops files onto a window through XDND.
//
// Usage: zv_xdnd_drop [--wild-time] WINDOW ROOT_X ROOT_Y PATH...
// Owns XdndSelection, sends enter, position and drop to WINDOW (which must carry XdndAware) and
// serves the paths as text/uri-list; prints the time the button was let go. With --wild-time
// the drop names a time as far from the server's as one file manager's was (its positions named
// the server's). Exit status: 0 dropped and finished, 2 bad use or no XDND target, 3 the target
// refused the drop, 4 the target did not answer in time.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/server_clock.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStepTimeout = std::chrono::seconds(5);
constexpr long kOurVersion = 5;
// How far before the server's time a file manager's drop once named its time (0xcc7aa700 when
// the server's was 1942952): ten days, in the server's wrapping milliseconds.
constexpr unsigned long kWildLag = 866320040;

struct Atoms {
    Atom aware, enter, position, status, leave, drop, finished, selection, actionCopy, uriList,
        targets;

    explicit Atoms(Display* d)
        : aware(XInternAtom(d, "XdndAware", False)),
          enter(XInternAtom(d, "XdndEnter", False)),
          position(XInternAtom(d, "XdndPosition", False)),
          status(XInternAtom(d, "XdndStatus", False)),
          leave(XInternAtom(d, "XdndLeave", False)),
          drop(XInternAtom(d, "XdndDrop", False)),
          finished(XInternAtom(d, "XdndFinished", False)),
          selection(XInternAtom(d, "XdndSelection", False)),
          actionCopy(XInternAtom(d, "XdndActionCopy", False)),
          uriList(XInternAtom(d, "text/uri-list", False)),
          targets(XInternAtom(d, "TARGETS", False)) {}
};

struct Session {
    Display* display;
    Atoms atoms;
    Window source;
    Window target;
    std::string payload;
    ServerClock* clock = nullptr;
    bool wildTime = false;
};

std::string FileUri(const std::string& path) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || std::strchr("/-._~", c) != nullptr;
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

// The XDND version the window offers, or nothing when it takes no drops.
std::optional<long> AwareVersion(Display* d, const Atoms& atoms, Window w) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, atoms.aware, 0, 1, False, XA_ATOM, &type, &format, &count, &rest,
                           &data) != Success) {
        return std::nullopt;
    }
    std::optional<long> version;
    if (type == XA_ATOM && format == 32 && count == 1) {
        version = *reinterpret_cast<long*>(data);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return version;
}

void SendToTarget(Session& s, Atom type, long l1, long l2, long l3, long l4) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.display = s.display;
    ev.xclient.window = s.target;
    ev.xclient.message_type = type;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(s.source);
    ev.xclient.data.l[1] = l1;
    ev.xclient.data.l[2] = l2;
    ev.xclient.data.l[3] = l3;
    ev.xclient.data.l[4] = l4;
    XSendEvent(s.display, s.target, False, NoEventMask, &ev);
    XFlush(s.display);
}

void AnswerSelectionRequest(Session& s, const XSelectionRequestEvent& req) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = req.display;
    reply.xselection.requestor = req.requestor;
    reply.xselection.selection = req.selection;
    reply.xselection.target = req.target;
    reply.xselection.time = req.time;
    reply.xselection.property = None;
    const Atom property = req.property != None ? req.property : req.target;
    if (req.selection == s.atoms.selection && req.target == s.atoms.uriList) {
        XChangeProperty(s.display, req.requestor, property, s.atoms.uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(s.payload.data()),
                        static_cast<int>(s.payload.size()));
        reply.xselection.property = property;
    } else if (req.selection == s.atoms.selection && req.target == s.atoms.targets) {
        const long offered[] = {static_cast<long>(s.atoms.targets),
                                static_cast<long>(s.atoms.uriList)};
        XChangeProperty(s.display, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 2);
        reply.xselection.property = property;
    }
    XSendEvent(s.display, req.requestor, False, NoEventMask, &reply);
    XFlush(s.display);
}

// Serves selection requests until a client message of the wanted type arrives or time runs out.
std::optional<XClientMessageEvent> WaitForMessage(Session& s, Atom wanted, Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    const int fd = ConnectionNumber(s.display);
    while (Clock::now() < deadline) {
        while (XPending(s.display) > 0) {
            XEvent ev;
            XNextEvent(s.display, &ev);
            if (ev.type == SelectionRequest) {
                AnswerSelectionRequest(s, ev.xselectionrequest);
            } else if (ev.type == ClientMessage && ev.xclient.message_type == wanted) {
                return ev.xclient;
            }
        }
        pollfd pfd{fd, POLLIN, 0};
        poll(&pfd, 1, 20);
    }
    return std::nullopt;
}

// A server timestamp, since Qt converts the selection with the time the drop names.
Time ServerTime(Session& s) {
    return s.clock->Now();
}

int Drop(Session& s, long version, int x, int y) {
    const Time now = ServerTime(s);
    XSetSelectionOwner(s.display, s.atoms.selection, s.source, now);
    if (XGetSelectionOwner(s.display, s.atoms.selection) != s.source) {
        std::fprintf(stderr, "zv_xdnd_drop: cannot own XdndSelection\n");
        return 2;
    }
    SendToTarget(s, s.atoms.enter, version << 24, static_cast<long>(s.atoms.uriList), 0, 0);
    // A target may answer the first position before its widgets are ready; ask a few times.
    bool accepted = false;
    for (int attempt = 0; attempt < 10 && !accepted; ++attempt) {
        SendToTarget(s, s.atoms.position, 0, (static_cast<long>(x) << 16) | (y & 0xFFFF),
                     static_cast<long>(now), static_cast<long>(s.atoms.actionCopy));
        const auto status = WaitForMessage(s, s.atoms.status, std::chrono::milliseconds(500));
        accepted = status && (status->data.l[1] & 1) != 0;
    }
    if (!accepted) {
        SendToTarget(s, s.atoms.leave, 0, 0, 0, 0);
        std::fprintf(stderr, "zv_xdnd_drop: the target refused the drop\n");
        return 3;
    }
    // The button is let go a moment after the target has answered the last motion, at a time
    // later than anything the target has seen until then, as a person lets go.
    const Time answered = ServerTime(s);
    Time released = answered;
    const auto limit = Clock::now() + kStepTimeout;
    while (released == answered && Clock::now() < limit) {
        released = ServerTime(s);
    }
    const Time named = s.wildTime ? (released - kWildLag) & 0xFFFFFFFFUL : released;
    SendToTarget(s, s.atoms.drop, 0, static_cast<long>(named), 0, 0);
    if (!WaitForMessage(s, s.atoms.finished, kStepTimeout)) {
        std::fprintf(stderr, "zv_xdnd_drop: no XdndFinished from the target\n");
        return 4;
    }
    std::printf("%lu\n", static_cast<unsigned long>(released));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool wildTime = argc > 1 && std::strcmp(argv[1], "--wild-time") == 0;
    if (wildTime) {
        --argc;
        ++argv;
    }
    if (argc < 5) {
        std::fprintf(stderr, "usage: zv_xdnd_drop [--wild-time] WINDOW ROOT_X ROOT_Y PATH...\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "zv_xdnd_drop: cannot open the display\n");
        return 2;
    }
    Session s{
        display, Atoms(display), 0, static_cast<Window>(std::strtoul(argv[1], nullptr, 0)), {}};
    s.wildTime = wildTime;
    for (int i = 4; i < argc; ++i) {
        s.payload += FileUri(argv[i]) + "\r\n";
    }
    const auto version = AwareVersion(display, s.atoms, s.target);
    if (!version || *version < 3) {
        std::fprintf(stderr, "zv_xdnd_drop: window %s takes no XDND drops\n", argv[1]);
        XCloseDisplay(display);
        return 2;
    }
    s.source = XCreateSimpleWindow(display, XDefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
    int result = 0;
    {
        ServerClock clock(display);
        s.clock = &clock;
        result = Drop(s, *version < kOurVersion ? *version : kOurVersion, std::atoi(argv[2]),
                      std::atoi(argv[3]));
    }
    XDestroyWindow(display, s.source);
    XCloseDisplay(display);
    return result;
}
