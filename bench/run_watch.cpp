// Times what a person sees of a directory run in the program: the busy pointer after the key that
// starts it, the answers to the window manager's ping during it, and its length.
//
// Usage: zv_run_watch WINDOW
// With the confirmation focused and the pointer over WINDOW, waits for a line on standard input,
// presses Return, and pings WINDOW every 20 ms (one ping out at a time) until the first window
// made after the key (the count message) and the answer to the last ping. Prints
// "busy_ms B run_ms R pings N ping_max_ms M ping_median_ms D"; B is -1 when the pointer never
// changed. Exit status 0, 1 when nothing came within 60 s, 2 on a display error.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/e2e/net_wm_ping.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

}  // namespace

int main(int argc, char** argv) {
    Display* display = argc == 2 ? XOpenDisplay(nullptr) : nullptr;
    int base = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (display == nullptr || !XFixesQueryExtension(display, &base, &error) ||
        !XTestQueryExtension(display, &error, &error, &major, &minor)) {
        std::fprintf(stderr, "usage: zv_run_watch WINDOW (on a display with XFixes and XTEST)\n");
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const Window root = DefaultRootWindow(display);
    const NetWmPing ping(display);
    XFixesSelectCursorInput(display, root, XFixesDisplayCursorNotifyMask);
    XSync(display, False);
    char line[16];
    if (std::fgets(line, sizeof line, stdin) == nullptr) {
        return 2;
    }
    const KeyCode enter = XKeysymToKeycode(display, XStringToKeysym("Return"));
    const Clock::time_point start = Clock::now();
    XTestFakeKeyEvent(display, enter, True, CurrentTime);
    XTestFakeKeyEvent(display, enter, False, CurrentTime);
    XFlush(display);

    double busyMs = -1;
    double runMs = -1;
    long sent = 0;
    bool waiting = false;
    Clock::time_point sentAt;
    std::vector<double> answers;
    while (runMs < 0 || waiting) {
        if (MsSince(start) > 60'000) {
            return 1;
        }
        if (!waiting && runMs < 0 && (sent == 0 || MsSince(sentAt) >= 20)) {
            ping.Send(window, ++sent);
            sentAt = Clock::now();
            waiting = true;
        }
        if (XPending(display) == 0) {
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            poll(&fd, 1, 2);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == base + XFixesCursorNotify && busyMs < 0) {
            busyMs = MsSince(start);
        } else if (event.type == CreateNotify && runMs < 0) {
            runMs = MsSince(start);
        } else if (waiting && ping.IsAnswer(event, sent)) {
            answers.push_back(MsSince(sentAt));
            waiting = false;
        }
    }
    std::sort(answers.begin(), answers.end());
    std::printf("busy_ms %.1f run_ms %.1f pings %zu ping_max_ms %.1f ping_median_ms %.1f\n", busyMs,
                runMs, answers.size(), answers.empty() ? -1.0 : answers.back(),
                answers.empty() ? -1.0 : answers[answers.size() / 2]);
    XCloseDisplay(display);
    return 0;
}
