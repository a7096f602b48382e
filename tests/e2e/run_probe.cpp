// Watches a directory run from outside for the end-to-end tests: pings the window as a window
// manager does, and types a key during the run.
//
// Usage: zv_run_probe WINDOW KEY
// Prints "ready", and once standard input gives a line, waits for a window to be withdrawn (the
// confirmation that starts the run) and prints one line per fact, in the X server's order:
// "unmapped", "pong" for each answer to _NET_WM_PING, "focused" once WINDOW has the focus, "typed"
// once KEY is pressed and released there, "window" for the first window made after the first
// ping (the run's message at its end), and "closed" when that window is unmapped or destroyed.
// The first ping goes out on "unmapped", the second after "typed", so a "pong" before "window"
// was answered while the run still worked. Exit status 0 once "closed" is printed, 1 when a
// step waits longer than 60 s, 2 on a usage or display error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/e2e/net_wm_ping.h"

namespace {

constexpr auto kStepWait = std::chrono::seconds(60);

void WaitForKeysUp(Display* display) {
    const auto deadline = std::chrono::steady_clock::now() + kStepWait;
    char keys[32];
    while (std::chrono::steady_clock::now() < deadline) {
        XQueryKeymap(display, keys);
        if (std::all_of(std::begin(keys), std::end(keys), [](char bits) { return bits == 0; })) {
            return;
        }
        usleep(2000);
    }
}

class Probe {
  public:
    Probe(Display* display, Window window) : display_(display), window_(window), ping_(display) {
        XSync(display, False);
    }

    bool WaitFor(bool (Probe::*done)()) {
        const auto deadline = std::chrono::steady_clock::now() + kStepWait;
        while (!(this->*done)()) {
            if (XPending(display_) == 0) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0) {
                    return false;
                }
                pollfd fd{ConnectionNumber(display_), POLLIN, 0};
                poll(&fd, 1, static_cast<int>(std::min<long>(left.count(), 5)));
                continue;
            }
            XEvent event;
            XNextEvent(display_, &event);
            Take(event);
        }
        return true;
    }

    void Ping() { ping_.Send(window_, kStampBase + ++sent_); }

    bool Focused() {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        if (focus == window_) {
            Say("focused");
            return true;
        }
        usleep(1000);
        return false;
    }

    bool Unmapped() { return unmapped_; }
    bool Answered() { return answered_ == sent_; }
    bool Closed() { return closed_; }

    void Say(const char* fact) {
        std::printf("%s\n", fact);
        std::fflush(stdout);
    }

  private:
    static constexpr long kStampBase = 0x5a560000;

    void Take(const XEvent& event) {
        switch (event.type) {
            case UnmapNotify:
            case DestroyNotify: {
                const Window gone =
                    event.type == UnmapNotify ? event.xunmap.window : event.xdestroywindow.window;
                if (!unmapped_) {
                    unmapped_ = true;
                    Say("unmapped");
                } else if (made_ != None && gone == made_ && !closed_) {
                    closed_ = true;
                    Say("closed");
                }
                break;
            }
            case CreateNotify:
                if (sent_ > 0 && made_ == None) {
                    made_ = event.xcreatewindow.window;
                    // Its own unmap reaches its parent, which need not stay the root.
                    XSelectInput(display_, made_, StructureNotifyMask);
                    std::fprintf(stderr, "zv_run_probe: window 0x%lx made\n", made_);
                    Say("window");
                }
                break;
            case ClientMessage:
                if (ping_.IsAnswer(event, kStampBase + sent_) && answered_ < sent_) {
                    answered_ = sent_;
                    Say("pong");
                }
                break;
            default:
                break;
        }
    }

    Display* display_;
    Window window_;
    NetWmPing ping_;
    long sent_ = 0;
    long answered_ = 0;
    bool unmapped_ = false;
    Window made_ = None;
    bool closed_ = false;
};

// A window destroyed before its events are asked for is closed already.
int IgnoreErrors(Display* /*display*/, XErrorEvent* /*error*/) {
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zv_run_probe WINDOW KEY\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (display == nullptr || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "zv_run_probe: no display, or no XTEST on it\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    const KeyCode key = XKeysymToKeycode(display, XStringToKeysym(argv[2]));
    Probe probe(display, static_cast<Window>(std::strtoul(argv[1], nullptr, 0)));
    probe.Say("ready");
    char line[64];
    if (key == 0 || std::fgets(line, sizeof line, stdin) == nullptr) {
        return 2;
    }
    if (!probe.WaitFor(&Probe::Unmapped)) {
        return 1;
    }
    probe.Ping();
    if (!probe.WaitFor(&Probe::Answered) || !probe.WaitFor(&Probe::Focused)) {
        return 1;
    }
    // As a person does, the key goes once the keys that confirmed the run are let go: the
    // confirmation closes as its mnemonic goes down, before its modifier comes up.
    WaitForKeysUp(display);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    XSync(display, False);
    probe.Say("typed");
    probe.Ping();
    if (!probe.WaitFor(&Probe::Answered) || !probe.WaitFor(&Probe::Closed)) {
        return 1;
    }
    XCloseDisplay(display);
    return 0;
}
